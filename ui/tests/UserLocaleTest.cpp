// The decimal separator comes from the user's locale settings.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QProcess>
#ifdef Q_OS_WIN
#include <QSettings>
#endif

#include "ui/UserLocale.h"

namespace {

// Carries the expected separator to the child process and also marks it as the child: without it
// the reporting test skips itself.
const char* const ExpectedVariable = "ASL_TEST_EXPECTED_SEPARATOR";

}  // namespace

// Run by the test below in a child process with a chosen locale.
TEST(UserLocale, ChildReportsTheSeparatorOfItsLocale) {
    const QByteArray expected = qgetenv(ExpectedVariable);
    if (expected.isEmpty()) GTEST_SKIP() << "runs as the child of FollowsTheSystemLocale";
    EXPECT_EQ(TUserLocale().DecimalSeparator(), expected.front());
}

#ifdef Q_OS_WIN
// The user's own decimal symbol, as the regional settings write it.
class DecimalSymbol {
public:
    DecimalSymbol() : key_(QStringLiteral("HKEY_CURRENT_USER\\Control Panel\\International"), QSettings::NativeFormat) {
        // Read before the first Set(). An invalid value means the entry did not exist, so the
        // destructor removes it instead of leaving one behind.
        old_ = key_.value(QStringLiteral("sDecimal"));
    }
    ~DecimalSymbol() {
        if (old_.isValid())
            key_.setValue(QStringLiteral("sDecimal"), old_);
        else
            key_.remove(QStringLiteral("sDecimal"));
        key_.sync();
    }
    void Set(const char* symbol) {
        key_.setValue(QStringLiteral("sDecimal"), QLatin1String(symbol));
        // Flushes the change, since another process has to read it.
        key_.sync();
    }

private:
    QSettings key_;
    QVariant old_;
};
#endif

// Each case runs this same executable again, so the locale is in place before the child starts.
// The first of each pair is the symbol to set on Windows and a locale name elsewhere.
TEST(UserLocale, FollowsTheSystemLocale) {
#ifdef Q_OS_WIN
    const std::pair<const char*, const char*> cases[] = {{",", ","}, {".", "."}, {"'", "'"}};
    // Declared outside the loop, so the user's symbol is put back even when the ASSERT below
    // leaves the test early.
    DecimalSymbol symbol;
#else
    const std::pair<const char*, const char*> cases[] = {
        {"C", "."},
        {"en_US.UTF-8", "."},
        {"de_DE.UTF-8", ","},
        {"fr_FR.UTF-8", ","},
        {"ja_JP.UTF-8", "."},
    };
#endif
    for (const auto& [locale, separator] : cases) {
        SCOPED_TRACE(locale);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
#ifdef Q_OS_WIN
        symbol.Set(locale);
#else
        // LC_ALL overrides LANG and the other LC_ variables that the child inherits.
        environment.insert(QStringLiteral("LC_ALL"), QLatin1String(locale));
#endif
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
        // The exit code alone is not enough: a skipped test, or a filter that matches nothing,
        // also exits with 0.
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    }
}
