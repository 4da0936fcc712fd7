// The real message boxes and file dialogs: how their buttons, keys and close box answer,
// which window a box belongs to, and what each command gives Qt's file dialog.
#include "app/Unit1.h"
#include "keywords/Unit3.h"
#include "platform/Dialogs.h"
#include "platform/Translations.h"
#include "support/Dialogs.h"
#include "support/QtPrinters.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QDialog>
#include <QFileDialog>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

using platform::DialogResult;

namespace {

// Acts on the box once it is open.
void whenOpen(std::function<void(QMessageBox*)> act)
{
    QTimer::singleShot(50, [act] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                return act(box);
        ADD_FAILURE() << "no box open";
    });
}

TEST(ConfirmBox, ButtonsKeysAndCloseBoxAnswerAsTheUserMeant)
{
    struct Case {
        const char* name;
        std::function<void(QMessageBox*)> act;
        DialogResult expected;
    } cases[] = {
        {"Enter takes the default", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Return); }, DialogResult::Yes},
        {"Esc takes No", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); }, DialogResult::No},
        {"close box", [](QMessageBox* b) { b->close(); }, DialogResult::Closed},
        {"No button",
         [](QMessageBox* b) {
             for (QAbstractButton* button : b->buttons())
                 if (button->text() == QStringLiteral("否[&N]"))
                     button->click();
         },
         DialogResult::No},
    };
    for (auto& c : cases) {
        QString caption, text;
        QStringList buttons;
        whenOpen([&, act = c.act](QMessageBox* b) {
            caption = b->windowTitle();
            text = b->text();
            for (QAbstractButton* button : b->buttons())
                buttons << button->text();
            act(b);
        });
        EXPECT_EQ(platform::ConfirmYesNo(QStringLiteral("确认退出吗?")), c.expected) << c.name;
        EXPECT_EQ(caption, QStringLiteral("确认"));
        EXPECT_EQ(text, QStringLiteral("确认退出吗?"));
        EXPECT_TRUE(buttons.contains(QStringLiteral("是[&Y]")) && buttons.contains(QStringLiteral("否[&N]")));
    }
}

TEST(ErrorBox, AppendsAFullStopAfterLettersAndChineseOnly)
{
    platform::setApplicationTitle(QStringLiteral("『觅豹手机搜索』 V2.2"));
    struct Case {
        const char* message;
        const char* shown;
    } cases[] = {{"I/O error 21", "I/O error 21."}, {"请先输入搜索关键字列表", "请先输入搜索关键字列表."},
                 {"Already.", "Already."}, {"Ends with space ", "Ends with space "}, {"x!", "x!"}};
    for (const auto& c : cases) {
        QString caption, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        whenOpen([&](QMessageBox* b) {
            caption = b->windowTitle();
            text = b->text();
            icon = b->icon();
            b->close();
        });
        platform::ShowErrorBox(QString::fromUtf8(c.message));
        EXPECT_EQ(text, QString::fromUtf8(c.shown));
        EXPECT_EQ(caption, QStringLiteral("『觅豹手机搜索』 V2.2"));
        EXPECT_EQ(icon, QMessageBox::Critical);
    }
}

// What the open box shows of whom it belongs to.
struct BoxSeen {
    bool open = false;
    QWidget* parent = nullptr;
    QWindow* transientParent = nullptr;
    QPoint centre;
    qint64 icon = 0;
};

// Notes the modal box or prompt once it is open and cancels it.
void noteWhenOpen(BoxSeen& seen)
{
    QTimer::singleShot(50, [&seen] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        seen.open = true;
        seen.parent = box->parentWidget();
        seen.transientParent = box->windowHandle() ? box->windowHandle()->transientParent() : nullptr;
        seen.centre = box->geometry().center();
        seen.icon = box->windowIcon().cacheKey();
        box->reject();
    });
}

QIcon iconOf(Qt::GlobalColor colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// The main window and another window of the program (the About window, say) on screen, each
// with an icon of its own, away from the screen's centre; and a modal prompt that comes and
// goes, as the start-line prompt and the file dialogs do.
class BoxOwner : public ::testing::Test {
protected:
    QWidget main;
    QWidget other;
    QWidget prompt;
    void SetUp() override
    {
        main.setWindowIcon(iconOf(Qt::red));
        main.setGeometry(40, 30, 500, 400);
        other.setWindowIcon(iconOf(Qt::blue));
        other.setGeometry(420, 280, 240, 180);
        prompt.setWindowModality(Qt::ApplicationModal);
        prompt.setGeometry(300, 200, 200, 100);
        platform::setMainWindow(&main);
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    }
    void TearDown() override { platform::setMainWindow(nullptr); }

    // The prompt takes the activation and closes: no window of the program is active then.
    void leaveNoWindowActive()
    {
        prompt.show();
        prompt.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&prompt));
        prompt.hide();
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::activeWindow(), nullptr);
    }
};

TEST_F(BoxOwner, EveryBoxBelongsToTheActiveWindowElseToTheOpenModalWindowElseToTheMainWindow)
{
    struct Box {
        const char* name;
        std::function<void()> open;
    } boxes[] = {
        {"message", [] { platform::ShowMessage(QStringLiteral("搜索起始行数超过关键字列表行数！")); }},
        {"information", [] { platform::ShowInformation(QStringLiteral("您还没有连接到网上！")); }},
        {"confirmation", [] { platform::ConfirmYesNo(QStringLiteral("确认退出觅豹手机号搜索吗?")); }},
        {"error box", [] { platform::ShowErrorBox(QStringLiteral("I/O error 21")); }},
        {"input prompt",
         [] {
             QString value = QStringLiteral("0");
             platform::InputQuery(QStringLiteral("搜索参数设置"), QStringLiteral("请输入关键字搜索起始行数"), value);
         }},
    };
    struct Situation {
        const char* name;
        std::function<void()> setUp;
        QWidget* owner; // null: the box stands alone, centred on the screen
    } situations[] = {
        {"no window active", [this] { leaveNoWindowActive(); }, &main},
        // The builder or the About window: a box of the main window would have the window
        // manager raise the main window over the modal window the user is in.
        {"no window active while a modal window is open",
         [this] {
             other.setWindowModality(Qt::ApplicationModal);
             other.show();
             leaveNoWindowActive();
         },
         &other},
        {"no window active while a modal window is open and the main window is in the tray",
         [this] {
             main.hide();
             other.setWindowModality(Qt::ApplicationModal);
             other.show();
             leaveNoWindowActive();
         },
         &other},
        {"another window active",
         [this] {
             other.show();
             other.activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
         },
         &other},
        {"the main window hidden in the tray",
         [this] {
             leaveNoWindowActive();
             main.hide();
         },
         &main},
        {"no main window",
         [this] {
             leaveNoWindowActive();
             platform::setMainWindow(nullptr);
         },
         nullptr},
    };
    for (const auto& s : situations) {
        for (const auto& b : boxes) {
            main.show();
            other.hide();
            other.setWindowModality(Qt::NonModal);
            platform::setMainWindow(&main);
            s.setUp();
            BoxSeen seen;
            noteWhenOpen(seen);
            b.open();
            ASSERT_TRUE(seen.open) << s.name << ", " << b.name;
            EXPECT_EQ(seen.parent, s.owner) << s.name << ", " << b.name;
            if (s.owner) {
                EXPECT_EQ(seen.transientParent, s.owner->windowHandle()) << s.name << ", " << b.name;
                EXPECT_EQ(seen.icon, s.owner->windowIcon().cacheKey()) << s.name << ", " << b.name;
            }
            const QPoint centre = s.owner ? s.owner->geometry().center()
                                          : QGuiApplication::primaryScreen()->availableGeometry().center();
            EXPECT_LE((seen.centre - centre).manhattanLength(), 2)
                << s.name << ", " << b.name << ": centred at " << seen.centre.x() << "," << seen.centre.y()
                << ", not " << centre.x() << "," << centre.y();
        }
    }
}

TEST(FileDialog, ShowsTheFilterDescriptionsAsGiven)
{
    platform::DialogRequest request;
    request.caption = QStringLiteral("搜索结果保存为");
    request.filters = {platform::fileFilter(QStringLiteral("Text files(*.txt)"), QStringLiteral("*.txt")),
                       platform::fileFilter(QStringLiteral("All files(*.*)"), QStringLiteral("*.*"))};
    QStringList shown;
    QString title;
    QTimer::singleShot(300, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
                title = d->windowTitle();
                if (auto* types = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
                    for (int i = 0; i < types->count(); ++i)
                        shown << types->itemText(i);
                d->reject();
            }
    });
    EXPECT_TRUE(platform::getSaveFileName(nullptr, request).isEmpty());
    EXPECT_EQ(title, QStringLiteral("搜索结果保存为"));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Text files(*.txt)"), QStringLiteral("All files(*.*)")}));
}

// Over the window that asks: modal to it, centred on it, kept above it.
TEST(FileDialog, OpensOverTheWindowThatAsks)
{
    QWidget window;
    window.setGeometry(60, 40, 400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    platform::DialogRequest request;
    request.caption = QStringLiteral("选择待合并的数据文件");
    struct Case {
        const char* name;
        std::function<void()> open;
    } cases[] = {
        {"open", [&] { platform::getOpenFileNames(&window, request); }},
        {"save", [&] { platform::getSaveFileName(&window, request); }},
    };
    for (const auto& c : cases) {
        QWidget* parent = nullptr;
        QWindow* transientParent = nullptr;
        QTimer::singleShot(300, [&] {
            if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                parent = d->parentWidget();
                transientParent = d->windowHandle() ? d->windowHandle()->transientParent() : nullptr;
                d->reject();
            }
        });
        c.open();
        EXPECT_EQ(parent, &window) << c.name;
        EXPECT_EQ(transientParent, window.windowHandle()) << c.name;
    }
}

// What Qt's dialog itself is given by each command that asks for files: Qt's own dialog
// (only it takes the icons told from the name alone), the mode, the folder and the name
// offered.
TEST(FileDialog, EachCommandOpensQtsOwnDialogInItsModeFolderAndName)
{
    testsupport::TempFolder programFolder;
    TForm1 main;
    TForm3 builder;
    struct Case {
        const char* name;
        QAbstractButton* button;
        QFileDialog::AcceptMode accept;
        QFileDialog::FileMode mode;
        QString folder; // null: the dialog's own choice
        QString offered;
    } cases[] = {
        {"合并", main.SpeedButton1, QFileDialog::AcceptOpen, QFileDialog::ExistingFiles, QString(), QString()},
        {"保存", main.SpeedButton5, QFileDialog::AcceptSave, QFileDialog::AnyFile, QString(), QString()},
        {"the builder's 保存", builder.SpeedButton1, QFileDialog::AcceptSave, QFileDialog::AnyFile,
         programFolder.path(), QStringLiteral("搜索关键词列表文件.txt")},
    };
    for (const auto& c : cases) {
        bool opened = false;
        bool own = false;
        QFileDialog::AcceptMode accept{};
        QFileDialog::FileMode mode{};
        QString folder;
        QString offered;
        testsupport::whenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
            opened = true;
            own = dialog->testOption(QFileDialog::DontUseNativeDialog);
            accept = dialog->acceptMode();
            mode = dialog->fileMode();
            folder = dialog->directory().canonicalPath();
            if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                offered = name->text();
            dialog->reject();
        });
        c.button->click();
        ASSERT_TRUE(opened) << c.name;
        EXPECT_TRUE(own) << c.name;
        EXPECT_EQ(accept, c.accept) << c.name;
        EXPECT_EQ(mode, c.mode) << c.name;
        if (!c.folder.isNull()) {
            EXPECT_EQ(folder, QDir(c.folder).canonicalPath()) << c.name;
        }
        EXPECT_EQ(offered, c.offered) << c.name;
    }
}

// Wakes a read of /proc/kmsg that a test's code got stuck in, by giving the kernel log a
// message, until the test is done: a hang then fails the test instead of stopping the run.
class KernelLogWaker {
public:
    explicit KernelLogWaker(std::chrono::seconds patience)
        : thread_([this, patience] {
              std::unique_lock lock(mutex_);
              if (done_.wait_for(lock, patience, [this] { return finished_; }))
                  return;
              woke_ = true;
              while (!done_.wait_for(lock, std::chrono::milliseconds(50), [this] { return finished_; })) {
                  const int fd = ::open("/dev/kmsg", O_WRONLY | O_CLOEXEC);
                  if (fd >= 0) {
                      static const char note[] = "<7>mobilesearch tests: waking a stuck reader\n";
                      [[maybe_unused]] const ssize_t n = ::write(fd, note, sizeof note - 1);
                      ::close(fd);
                  }
              }
          })
    {
    }
    ~KernelLogWaker() { stop(); }
    // True when the test had to be woken.
    bool stop()
    {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_all();
        if (thread_.joinable())
            thread_.join();
        return woke_;
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    bool woke_ = false; // read once the thread is joined
    std::thread thread_;
};

// A listed file whose read blocks never hangs the program: the administrator's /proc holds
// kmsg, which answers a read only at the next kernel message.
TEST(FileDialog, AFileWhoseReadBlocksNeverHangsTheDialog)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the administrator may read /proc/kmsg";
    platform::DialogRequest request;
    request.caption = QStringLiteral("搜索结果保存为");
    request.filters = {platform::fileFilter(QStringLiteral("All files(*.*)"), QStringLiteral("*.*"))};
    struct Case {
        const char* name;
        std::function<void()> open;
    } cases[] = {
        {"open", [&] { platform::getOpenFileNames(nullptr, request); }},
        {"save", [&] { platform::getSaveFileName(nullptr, request); }},
    };
    for (const auto& c : cases) {
        // Whatever the kernel has logged so far would answer a read at once.
        if (const int fd = ::open("/proc/kmsg", O_RDONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0) {
            char buffer[8192];
            while (::read(fd, buffer, sizeof buffer) > 0) {
            }
            ::close(fd);
        }
        KernelLogWaker waker(std::chrono::seconds(10));
        bool escaped = false;
        testsupport::whenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
            // "/proc/" typed into the name box lists the folder, as the user would see it.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            QTest::keyClicks(name, QStringLiteral("/proc/"));
            QTimer::singleShot(1500, dialog, [&escaped, dialog] {
                QTest::keyClick(dialog, Qt::Key_Escape);
                escaped = true;
            });
        });
        c.open();
        EXPECT_TRUE(escaped) << c.name;
        EXPECT_FALSE(waker.stop()) << c.name << ": the dialog waited for a read of /proc/kmsg";
    }
}

// The texts of the save dialog once it is open: its title, the file name label and its
// buttons; then the buttons of its question when the name of a file that exists is taken.
QStringList saveDialogTexts(const std::function<void()>& open, const QString& existing)
{
    QStringList texts;
    QTimer::singleShot(300, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
                texts << d->windowTitle();
                if (auto* label = d->findChild<QLabel*>(QStringLiteral("fileNameLabel")))
                    texts << label->text();
                if (auto* box = d->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")))
                    for (QAbstractButton* b : box->buttons())
                        texts << b->text();
                whenOpen([&](QMessageBox* question) {
                    for (QAbstractButton* button : question->buttons())
                        texts << button->text();
                    question->close(); // not replaced
                });
                if (auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    name->setText(existing);
                static_cast<QDialog*>(d)->accept();
                d->reject();
            }
    });
    open();
    return texts;
}

QStringList boxButtons(const std::function<void()>& open)
{
    QStringList texts;
    whenOpen([&](QMessageBox* b) {
        for (QAbstractButton* button : b->buttons())
            texts << button->text();
        b->close();
    });
    open();
    return texts;
}

TEST(PlatformTexts, SpeakTheDesktopsLanguageWhileTheProgramsOwnStayAsWritten)
{
    QTemporaryDir folder;
    QFile(folder.filePath(QStringLiteral("merged.txt"))).open(QIODevice::WriteOnly);
    platform::DialogRequest save;
    save.directory = folder.path();
    save.caption = QStringLiteral("合并后的数据文件保存为");
    save.filters = {platform::fileFilter(QStringLiteral("文本文件(*.txt)"), QStringLiteral("*.txt"))};
    struct Case {
        const char* locale;
        const char* ok;         // the platform's OK: the default error box's button
        QStringList saveDialog; // title, file name label, buttons, the overwrite question's buttons
    } cases[] = {
        {"zh_CN", "确定", {QStringLiteral("合并后的数据文件保存为"), QStringLiteral("文件名称(&N)："),
                                  QStringLiteral("保存(&S)"), QStringLiteral("取消"),
                                  QStringLiteral("是(&Y)"), QStringLiteral("否(&N)")}},
        {"en_US", "OK", {QStringLiteral("合并后的数据文件保存为"), QStringLiteral("File &name:"),
                                 QStringLiteral("&Save"), QStringLiteral("Cancel"),
                                 QStringLiteral("&Yes"), QStringLiteral("&No")}},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(platform::installPlatformTranslations(QLocale(QString::fromLatin1(c.locale)))) << c.locale;
        QDialogButtonBox standard(QDialogButtonBox::Ok);
        EXPECT_EQ(standard.button(QDialogButtonBox::Ok)->text(), QString::fromUtf8(c.ok)) << c.locale;
        EXPECT_EQ(boxButtons([] { platform::ShowErrorBox(QStringLiteral("Disk full")); }),
                  QStringList{QString::fromUtf8(c.ok)}) << c.locale;
        QString chosen;
        EXPECT_EQ(saveDialogTexts([&] { chosen = platform::getSaveFileName(nullptr, save); },
                                  folder.filePath(QStringLiteral("merged.txt"))), c.saveDialog) << c.locale;
        EXPECT_TRUE(chosen.isEmpty()) << "the file is not replaced";
        // The program's own buttons, whatever the locale.
        EXPECT_EQ(boxButtons([] { platform::ShowMessage(QStringLiteral("已经保存当前手机号搜索进程！")); }),
                  QStringList{QStringLiteral("确定")}) << c.locale;
        EXPECT_EQ(boxButtons([] { platform::ConfirmYesNo(QStringLiteral("确认退出觅豹手机号搜索吗?")); }),
                  (QStringList{QStringLiteral("是[&Y]"), QStringLiteral("否[&N]")})) << c.locale;
    }
    platform::installPlatformTranslations(QLocale::c());
}

} // namespace
