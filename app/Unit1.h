#pragma once
// The main window: tool row, settings row, result list, keyword list, embedded browser,
// status bar, tray icon; and the handlers through which a search run proceeds.
#include "core/Engines.h"
#include "core/KeywordCross.h"
#include "core/NumberScan.h"
#include "core/SearchRunState.h"
#include "platform/ReportList.h"

#include <QWidget>
#include <exception>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QAction;
class QAbstractButton;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTimer;
class QToolButton;

namespace platform {
class ResultListModel;
class StatusBar;
class TrayIcon;
class WebBrowser;
} // namespace platform

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Tool row.
    QWidget* CoolBar1;
    QToolButton* SpeedButton2;  // 搜索
    QToolButton* SpeedButton3;  // 终止
    QToolButton* SpeedButton5;  // 保存
    QToolButton* SpeedButton8;  // 进程
    QToolButton* SpeedButton6;  // 创建
    QToolButton* SpeedButton1;  // 合并
    QToolButton* SpeedButton4;  // 主页
    QToolButton* SpeedButton9;  // 关于
    QToolButton* SpeedButton10; // 退出
    // Settings row.
    QWidget* Panel2;
    QLabel* Label2;
    QSpinBox* SpinEdit1;
    QCheckBox* CheckBox1;
    QLabel* Label1;
    QComboBox* ComboBox1;
    // Result list, keyword list, browser.
    QFrame* Panel1;
    platform::ReportList* ListView1;
    platform::ResultListModel* ListModel;
    QFrame* Panel3;
    QPlainTextEdit* Memo2;
    QFrame* Panel10;
    QFrame* Panel11;
    platform::WebBrowser* WebBrowser1;
    platform::StatusBar* StatusBar1;
    // Hidden controls the run works through.
    QPushButton* Button1;
    QPushButton* BitBtn1;
    QPlainTextEdit* Memo1;
    QTimer* Timer1;
    QTimer* Timer2;
    // Tray icon and its menu.
    platform::TrayIcon* antTaskbarIcon1;
    QMenu* PopupMenu1;
    QAction* N17;
    QAction* N18;
    QAction* N19;
    QAction* N20;
    QAction* N21;
    QAction* N22;
    QAction* N23;

    // Set by the program's start: a confirmed close ends the application.
    bool QuitOnClose = false;
    // The start command's pause before the cleaner runs, in milliseconds.
    int StartPauseMs = 500;
    // How long page processing waits for the page to give its text.
    int PageTextTimeoutMs = 15000;

    // The search run's state.
    core::SearchRunState Run;

    // Speed in whole seconds, 1..1000: out of range gives the nearer bound, no number 1.
    int Speed() const;

    // Handlers.
    void FormCreate();
    void FormCloseQuery(bool& CanClose);
    void FormDestroy();
    void N2Click();            // 搜索
    void N3Click();            // 终止
    void N5Click();            // 保存
    void SpeedButton8Click();  // 进程
    void N20Click();           // 创建
    void SpeedButton1Click();  // 合并
    void SpeedButton4Click();  // 主页
    void N15Click();           // 关于
    void N14Click();           // 与我们联系
    void SpeedButton10Click(); // 退出
    void N17Click();           // 显示主程序
    void N18Click();           // 最小化显示
    void N23Click();           // 退 出
    void Button1Click();       // page step
    void BitBtn1Click();       // end step
    void Timer1Timer();        // poll tick
    void Timer2Timer();        // watchdog
    void WebBrowser1DocumentComplete();

    // Steps.
    void LoadProgressFile();
    void WriteProgressFile();
    void BuildPageUrl(core::PageSuffix suffix);
    void LoadPage();
    std::string GetLocalIP();
    void ProcessResultPage();
    void ExtractMobileNumbers();

    // The keyword list's lines as the run reads them (code page 936). They are worked out
    // once per change of the list's text, so a step costs the same however long it is.
    int keywordLineCount() const;
    std::string keywordLine(int index) const;
    // The engine the engine box's text selects now, or nullptr.
    const core::Engine* currentEngine() const;
    // Status bar panel 6.
    void setStatusText(const QString& text);

    // The contact line the caption shows.
    static QString windowCaption();

    // Presses a hidden step button in code: its handler runs at once, and an error it
    // raises reaches the caller (never unwinding through Qt's signal frames).
    void press(QAbstractButton* button);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildLayout();
    void buildTray();
    void layoutChildren();
    void connectHandlers();
    QToolButton* makeToolButton(int index, const QString& caption, const QString& hint, int glyph);
    const core::MemoLines& keywordLines() const;
    std::exception_ptr pressError_;
    // The keyword store existed at start but could not be read: exit leaves it as it is.
    bool keywordStoreUnread_ = false;
    mutable std::optional<core::MemoLines> keywordLines_; // empty once Memo2's text changes
};
