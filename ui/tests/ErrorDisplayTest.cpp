// Errors that leave a command, and the save command's own warning.
#ifndef _WIN32
#include <sys/resource.h>
#endif
#include <QAction>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <new>
#include <stdexcept>

#include "core/Exceptions.h"
#include "ui/TApplication.h"
#include "ui/chart/TFastLineSeries.h"
#include "ui/tests/WindowFixture.h"

namespace {

// Drives the window's load and save commands, and ui::Dispatch directly, into failures and checks
// the message box that appears and what the window still holds afterwards. A script of steps,
// choosing a file or reading and closing a box, is handed over before the command runs, and what
// it reads lands in a SeenBox that is compared once the command is over. The out-of-memory tests
// squeeze the process with ExhaustedMemory inside RunOutOfMemory and check only after memory is
// back. The last tests cover message text, title and main loop.
const QStringList JustOk{QStringLiteral("OK")};

}  // namespace

// The window is filled before the load, so a load that cleared or changed anything ahead of
// reading the count from "abc" would show up in the comparisons.
TEST_F(WindowTest, BadCountLineIsShownByTheErrorDisplayAndChangesNothing) {
    const QString path = PathOf(QStringLiteral("bad.txt"));
    WriteBytes(path, "abc\n1  5  6  \n");
    Click(window->Button1);
    // An object of its own, not a reference, which would compare the store with itself below.
    const core::PointStore before = window->Store();
    SeenBox box;
    Trigger(window->N2, {ChooseFile(path), ReadAndCloseBox(box)});

    EXPECT_EQ(box.text, QStringLiteral("'abc' は浮動小数点数ではありません."));
    EXPECT_EQ(box.caption, Application->Title());
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.buttons, JustOk);
    EXPECT_EQ(box.owner, window.get());
    EXPECT_EQ(window->Store(), before);
    EXPECT_EQ(window->Series1->Count(), 100);
    EXPECT_TRUE(window->isVisible());

    Click(window->Button2);  // and the window goes on
    EXPECT_EQ(window->Series1->Count(), 0);
}

TEST_F(WindowTest, MissingFileIsShownByTheErrorDisplay) {
    const QString path = PathOf(QStringLiteral("missing.txt"));
    SeenBox box;
    Trigger(window->N2, {ChooseFile(path), ReadAndCloseBox(box)});
    // The name as the system writes it (backslashes on Windows).
    EXPECT_EQ(box.text, QStringLiteral("'%1' を開けませんでした.").arg(QDir::toNativeSeparators(path)));
    EXPECT_EQ(box.caption, Application->Title());
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(window->Series1->Count(), 0);
}

TEST_F(WindowTest, FileNameIsShownAsTypedEvenWhereItLooksLikeMarkup) {
    // The file is never created, so the load fails and the message has to carry this name. Taken
    // as rich text, the box would swallow the tag and turn "&amp;" into "&".
    const QString path = PathOf(QStringLiteral("<b>bold &amp; x.txt"));
    SeenBox box;
    Trigger(window->N2, {ChooseFile(path), ReadAndCloseBox(box)});
    EXPECT_EQ(box.shownText, QStringLiteral("'%1' を開けませんでした.").arg(QDir::toNativeSeparators(path)));
}

TEST_F(WindowTest, SaveOverAReadOnlyFileWarnsAndKeepsIt) {
    const QString path = PathOf(QStringLiteral("read-only.txt"));
    WriteBytes(path, "kept\n");
    // An ASSERT, because with a writable file the save would have nothing to warn about and the
    // checks below would mean nothing.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    Click(window->Button1);
    SeenBox box;
    Trigger(window->N1, {ChooseFile(path), ReadAndCloseBox(box)});

    EXPECT_EQ(box.text, QStringLiteral("ファイルが開けませんでした。"));
    EXPECT_EQ(box.caption, QStringLiteral("警告"));
    // No icon and a caption of its own tell this warning from the error display, which shows the
    // critical icon under the application's title.
    EXPECT_EQ(box.icon, QMessageBox::NoIcon);
    EXPECT_EQ(box.buttons, JustOk);
    EXPECT_EQ(box.owner, window.get());
    EXPECT_EQ(ReadBytes(path), QByteArray("kept\n"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->Store().PointCount, 100);
}

TEST_F(WindowTest, OtherStandardExceptionsAreShownToo) {
    SeenBox box;
    ModalScript script;
    script.Then(ReadAndCloseBox(box));
    // The exception comes from the standard library, not from core, and its text gains the closing
    // full stop: "too long" is shown as "too long.".
    ui::Dispatch(window.get(), [] { throw std::length_error("too long"); });
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(box.text, QStringLiteral("too long."));
    EXPECT_EQ(box.owner, window.get());
    EXPECT_EQ(box.icon, QMessageBox::Critical);
}

#if defined(__SANITIZE_ADDRESS__)
#define ASL_ALLOCATOR_ABORTS 1  // AddressSanitizer's allocator ends the process instead of failing
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test of the feature is nested because a preprocessor without __has_feature could not parse
// the call, even behind a defined() in the same condition.
#define ASL_ALLOCATOR_ABORTS 1
#endif
#endif

#ifndef _WIN32
namespace {

// Memory exhausted for real: the address space limited to what the process
// holds now, and every block the heap still had taken; given back at the end.
class ExhaustedMemory {
public:
    ExhaustedMemory() {
        ::getrlimit(RLIMIT_AS, &old_);
        QFile status(QStringLiteral("/proc/self/status"));
        // Stays 0 where the status file cannot be read or has no VmSize line; the limit is then
        // left alone and Limited() answers false.
        rlim_t size = 0;
        // The seven characters of "VmSize:" are cut off and the first word of the rest is taken as
        // kilobytes: "VmSize:  204800 kB" gives 204800 * 1024 = 209715200 bytes.
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("VmSize:")) size = line.mid(7).trimmed().split(' ').front().toULongLong() * 1024;
        // Only the soft limit goes down. The hard one keeps its value, since an ordinary process
        // could not raise it again and the destructor has to restore the old limit.
        const rlimit limit{size, old_.rlim_max};
        limited_ = size > 0 && ::setrlimit(RLIMIT_AS, &limit) == 0;
        // From large to small: big blocks use up the bulk in few calls, the small ones then fill
        // the gaps that are left. Each block stores the pointer to the one taken before it, so the
        // list needs no memory of its own; the smallest size must therefore still hold a pointer.
        for (const std::size_t bytes :
             {std::size_t{1} << 20, std::size_t{4096}, std::size_t{256}, std::size_t{64}, std::size_t{16}})
            while (void* block = std::malloc(bytes)) {
                *static_cast<void**>(block) = taken_;
                taken_ = block;
            }
    }
    ~ExhaustedMemory() {
        ::setrlimit(RLIMIT_AS, &old_);
        while (taken_ != nullptr) {
            // Read before the free, as the link lies inside the block being given back.
            void* next = *static_cast<void**>(taken_);
            std::free(taken_);
            taken_ = next;
        }
    }
    // A copy would free the same blocks a second time.
    ExhaustedMemory(const ExhaustedMemory&) = delete;
    ExhaustedMemory& operator=(const ExhaustedMemory&) = delete;

    bool Limited() const { return limited_; }

private:
    rlimit old_{};
    bool limited_ = false;
    void* taken_ = nullptr;
};

// What a command of the window that runs out of memory for real shows.
struct OutOfMemorySeen {
    SeenBox box;
    bool limited = false;    // the address space could be limited
    bool escaped = false;    // the exception left the command
    bool boxClosed = false;  // a box showed and was closed
};

// Leaves its findings in seen instead of checking them here, so that the assertions, which may
// allocate, run with memory available. Unused where the tests below are skipped, hence the
// attribute.
[[maybe_unused]] void RunOutOfMemory(QWidget* window, OutOfMemorySeen& seen) {
    // Prepared before memory is taken, because setting up the steps may itself allocate.
    ModalScript script;
    script.Then(ReadAndCloseBox(seen.box));
    {
        // Lives only in this inner block: its destructor gives the memory back before the script
        // is asked whether it finished.
        ExhaustedMemory exhausted;
        seen.limited = exhausted.Limited();
        try {
            // Thrown explicitly, so the error does not depend on which allocation happens to fail
            // first.
            ui::Dispatch(window, [] { throw std::bad_alloc(); });
        } catch (...) {
            seen.escaped = true;
        }
    }
    seen.boxClosed = script.Finished();
}

}  // namespace
#endif

// With no memory left, the error display still shows that it ran out, and
// nothing leaves it: the window goes on and a save afterwards works.
TEST_F(WindowTest, OutOfMemoryIsShownWhenNoMemoryIsLeft) {
#if defined(ASL_ALLOCATOR_ABORTS)
    GTEST_SKIP() << "the sanitizer's allocator cannot run out of memory without ending the process";
#elif defined(_WIN32)
    GTEST_SKIP() << "Windows has no limit of the address space to run out of";
#else
    Click(window->Button1);
    OutOfMemorySeen seen;
    RunOutOfMemory(window.get(), seen);
    ASSERT_TRUE(seen.limited) << "cannot limit the address space";
    EXPECT_FALSE(seen.escaped);
    EXPECT_TRUE(seen.boxClosed);
    EXPECT_EQ(seen.box.text, QStringLiteral("std::bad_alloc."));
    EXPECT_EQ(seen.box.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.box.owner, window.get());

    const QString path = PathOf(QStringLiteral("after.txt"));
    Trigger(window->N1, {ChooseFile(path)});
    // One line for the count and one for each of the 100 points that Button1 made.
    EXPECT_EQ(ReadBytes(path).count('\n'), 101);
#endif
}

// Memory runs out, the box shows, and memory comes back with no command run
// meanwhile; then it runs out again: the box shows again, from the reserve
// set aside once memory allowed.
TEST_F(WindowTest, OutOfMemoryIsShownAgainOnceMemoryIsBack) {
#if defined(ASL_ALLOCATOR_ABORTS)
    GTEST_SKIP() << "the sanitizer's allocator cannot run out of memory without ending the process";
#elif defined(_WIN32)
    GTEST_SKIP() << "Windows has no limit of the address space to run out of";
#else
    // The second and third rounds can only pass if the reserve was renewed after the round before,
    // so the renewal is shown to work more than once. The wait spans three retry intervals to
    // leave time for it.
    for (const int time : {1, 2, 3}) {
        OutOfMemorySeen seen;
        RunOutOfMemory(window.get(), seen);
        ASSERT_TRUE(seen.limited) << "cannot limit the address space";
        EXPECT_TRUE(seen.boxClosed) << "time " << time;
        EXPECT_EQ(seen.box.text, QStringLiteral("std::bad_alloc.")) << "time " << time;
        // The event loop runs a while, with memory to spare again.
        QTest::qWait(3 * TApplication::ReserveRetryInterval);
    }
#endif
}

// A full stop is added only if the last character has a higher code than '.' (0x2E): '-' (0x2D)
// stays as it is, '/' (0x2F) gets one. An empty message stays empty.
TEST(ErrorDisplay, AppendsAFullStopAfterCharactersThatSortAfterIt) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("'abc' は浮動小数点数ではありません"), QStringLiteral("'abc' は浮動小数点数ではありません.")},
        {QStringLiteral("done."), QStringLiteral("done.")},
        {QStringLiteral("really!"), QStringLiteral("really!")},  // '!' sorts before '.'
        {QStringLiteral("a-"), QStringLiteral("a-")},
        {QStringLiteral("a/"), QStringLiteral("a/.")},  // '/' sorts after '.'
        {QStringLiteral("9"), QStringLiteral("9.")},
        {QString(), QString()},
    };
    for (const auto& [message, shown] : cases) EXPECT_EQ(ui::ErrorDisplayText(message), shown) << message.toStdString();
}

// Directories are dropped first, so the dot in "/a.b/" does not count. The first character keeps
// its case and the rest becomes lower case: "ARRAY-SAVE-LOAD.BIN" gives "Array-save-load".
TEST(ErrorDisplay, TitleIsTheExecutableNameCutAtItsFirstDot) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("/usr/bin/array-save-load"), QStringLiteral("array-save-load")},
        {QStringLiteral("/opt/x/Array-Save-Load"), QStringLiteral("Array-save-load")},
        {QStringLiteral("/a.b/ARRAY-SAVE-LOAD.BIN"), QStringLiteral("Array-save-load")},
        {QStringLiteral("my.tool.x"), QStringLiteral("my")},
        {QStringLiteral("配列ABC"), QStringLiteral("配列abc")},
    };
    for (const auto& [path, title] : cases) EXPECT_EQ(ui::ApplicationTitle(path), title) << path.toStdString();
    // Ties the test to the name of its own executable; renaming that changes the title.
    EXPECT_EQ(Application->Title(), QStringLiteral("ui_tests"));
}

TEST(Application, RunEndsWhenTheMainWindowIsClosed) {
    // Application is shared by all tests of the process, so a main form may already exist; one is
    // created only if not.
    QWidget* before = Application->MainForm();
    if (before == nullptr) {
        Application->CreateForm(Form1);
        ASSERT_EQ(Application->MainForm(), Form1);
    }
    // A timer of 0 ms fires only once events are processed, so the close arrives inside Run() and
    // ends it, instead of coming before the loop has started.
    QTimer::singleShot(0, Application->MainForm(), [] { Application->MainForm()->close(); });
    EXPECT_EQ(Application->Run(), 0);
    EXPECT_FALSE(Application->MainForm()->isVisible());
}
