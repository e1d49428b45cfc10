// The decimal separator comes from the user's locale settings.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QProcess>

#include "ui/UserLocale.h"

namespace {

const char* const ExpectedVariable = "ASL_TEST_EXPECTED_SEPARATOR";

}  // namespace

// Run by the test below in a child process with a chosen locale.
TEST(UserLocale, ChildReportsTheSeparatorOfItsLocale) {
    const QByteArray expected = qgetenv(ExpectedVariable);
    if (expected.isEmpty()) GTEST_SKIP() << "runs as the child of FollowsTheSystemLocale";
    EXPECT_EQ(TUserLocale().DecimalSeparator(), expected.front());
}

TEST(UserLocale, FollowsTheSystemLocale) {
    const std::pair<const char*, const char*> cases[] = {
        {"C", "."},
        {"en_US.UTF-8", "."},
        {"de_DE.UTF-8", ","},
        {"fr_FR.UTF-8", ","},
        {"ja_JP.UTF-8", "."},
    };
    for (const auto& [locale, separator] : cases) {
        SCOPED_TRACE(locale);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QLatin1String(locale));
        environment.insert(QLatin1String(ExpectedVariable), QLatin1String(separator));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=UserLocale.ChildReportsTheSeparatorOfItsLocale")});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QByteArray output = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    }
}
