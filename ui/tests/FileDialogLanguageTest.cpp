// The file dialogs speak Japanese whatever the user's locale: Qt's texts,
// the type column, the file types, and sizes and dates in Japanese form.
#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTranslator>
#include <QTreeView>

#include "ui/UserLocale.h"
#include "ui/tests/WindowFixture.h"

namespace {

// Set for the child: the decimal separator of its locale.
const char* const ChildVariable = "ASL_TEST_DIALOG_LANGUAGE_SEPARATOR";

// Name, size, type and date modified, as the detail view shows them.
using Row = QStringList;

struct SeenDialog {
    QStringList header;
    QList<Row> rows;
    QString rootType;   // of "/", at the top of the folders
    QStringList texts;  // every label, button, tip and choice shown
};

QList<Row> Rows(const QAbstractItemModel& model, const QModelIndex& parent) {
    QList<Row> rows;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        Row cells;
        for (int column = 0; column < model.columnCount(parent); ++column)
            cells.append(model.index(row, column, parent).data().toString());
        rows.append(cells);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Every entry is there with its type and date, which Qt reads in a thread of its own.
bool Complete(const QList<Row>& rows, int expected) {
    return rows.size() == expected && std::all_of(rows.begin(), rows.end(), [](const Row& r) {
               return r.size() == 4 && !r[2].isEmpty() && !r[3].isEmpty();
           });
}

ModalScript::Step ReadDialog(SeenDialog& seen, int entries) {
    return [&seen, entries](QWidget* modal) {
        auto* tree = modal->findChild<QTreeView*>(QStringLiteral("treeView"));
        if (tree == nullptr || tree->model() == nullptr) {
            ADD_FAILURE() << "no detail view in " << modal->metaObject()->className();
            CancelDialog()(modal);
            return;
        }
        const QAbstractItemModel& model = *tree->model();
        EXPECT_TRUE(QTest::qWaitFor([&] { return Complete(Rows(model, tree->rootIndex()), entries); }));
        for (int section = 0; section < model.columnCount(tree->rootIndex()); ++section)
            seen.header.append(model.headerData(section, Qt::Horizontal).toString());
        seen.rows = Rows(model, tree->rootIndex());
        QModelIndex root = tree->rootIndex();
        while (root.parent().isValid()) root = root.parent();
        seen.rootType = root.siblingAtColumn(2).data().toString();

        seen.texts.append(modal->windowTitle());
        for (const QLabel* label : modal->findChildren<QLabel*>())
            if (label->isVisible()) seen.texts.append(label->text());
        for (const QAbstractButton* button : modal->findChildren<QAbstractButton*>())
            if (button->isVisible()) seen.texts << button->text() << button->toolTip();
        for (const QComboBox* box : modal->findChildren<QComboBox*>())
            if (box->isVisible())
                for (int i = 0; i < box->count(); ++i) seen.texts.append(box->itemText(i));
        CancelDialog()(modal);
    };
}

// A text in another language: Latin letters outside a path, a mnemonic
// such as "(&N)" and the designed file type ".txt".
bool HasForeignWords(QString text) {
    if (text.startsWith(QLatin1Char('/')) || text == QStringLiteral(".txt")) return false;
    text.remove(QRegularExpression(QStringLiteral("\\(&[A-Z]\\)")));
    return text.contains(QRegularExpression(QStringLiteral("[A-Za-z]")));
}

}  // namespace

// Run by the test below in a child process with a chosen locale.
TEST_F(WindowTest, ChildReadsTheFileDialogs) {
    if (qEnvironmentVariableIsEmpty(ChildVariable)) GTEST_SKIP() << "runs as the child of SpeakJapaneseInEveryLocale";
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("folder")));
    WriteBytes(PathOf(QStringLiteral("small.txt")), QByteArray(37, 'x'));
    WriteBytes(PathOf(QStringLiteral("x-y.txt")), QByteArray(1234, 'x'));
    QFile file(PathOf(QStringLiteral("x-y.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2024, 3, 5), QTime(6, 7)), QFileDevice::FileModificationTime));
    file.close();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));

    for (QAction* command : {window->N1, window->N2}) {
        SCOPED_TRACE(command->text().toStdString());
        SeenDialog seen;
        Trigger(command, {ReadDialog(seen, 3)});
        EXPECT_EQ(seen.header, (QStringList{u"名前"_qs, u"サイズ"_qs, u"タイプ"_qs, u"更新日"_qs}));
        ASSERT_EQ(seen.rows.size(), 3);
        // Made just now: the date is today's, in Japanese form.
        EXPECT_EQ(seen.rows[0].mid(0, 3), (Row{u"folder"_qs, QString(), u"フォルダ"_qs}));
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}/\\d{2}/\\d{2} \\d{1,2}:\\d{2}$"))
                        .match(seen.rows[0][3])
                        .hasMatch())
            << seen.rows[0][3].toStdString();
        // The type's Japanese name is the MIME database's, which differs
        // between Debian 12's and Debian 13's.
        const QString plainText = seen.rows[1].value(2);
        EXPECT_TRUE(plainText == u"平文テキストドキュメント"_qs || plainText == u"平文文書"_qs)
            << plainText.toStdString();
        EXPECT_EQ(seen.rows[1].mid(0, 3), (Row{u"small.txt"_qs, u"37 バイト"_qs, plainText}));
        EXPECT_EQ(seen.rows[2], (Row{u"x-y.txt"_qs, u"1.21 KiB"_qs, plainText, u"2024/03/05 6:07"_qs}));
        EXPECT_EQ(seen.rootType, u"ドライブ"_qs);
        EXPECT_GT(seen.texts.size(), 10);
        for (const QString& text : seen.texts) EXPECT_FALSE(HasForeignWords(text)) << text.toStdString();
    }
    // The user's own number form stays the user's: a save writes it.
    EXPECT_EQ(TUserLocale().DecimalSeparator(), qgetenv(ChildVariable).front());
}

TEST(FileDialogLanguage, SpeakJapaneseInEveryLocale) {
    QTranslator japanese;
    if (!japanese.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        GTEST_SKIP() << "Qt's Japanese texts are not installed";
    const std::pair<const char*, const char*> cases[] = {
        {"C", "."},
        {"en_US.UTF-8", "."},
        {"de_DE.UTF-8", ","},
        {"ja_JP.UTF-8", "."},
    };
    for (const auto& [locale, separator] : cases) {
        SCOPED_TRACE(locale);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QLatin1String(locale));
        environment.insert(QStringLiteral("LANG"), QLatin1String(locale));
        environment.insert(QLatin1String(ChildVariable), QLatin1String(separator));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=WindowTest.ChildReadsTheFileDialogs")});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QByteArray output = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    }
}
