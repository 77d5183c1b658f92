#pragma once

#include "commandline/QZCommandLineView.h"
#include "ui/QZCueView.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>

class QLabel;
class QLineEdit;
class QScrollArea;

namespace tessaline {

class QZDarkView;
class QZPatchTableWindow;

// A show's main window: the channel area with the channel display above the
// command field. The field shows the command line's text; its keys go to the
// command line through the channel display. Closing the window tells the
// owner, which tears the show's live connections down. The owner (the show's
// window controller) is not owned. Main thread.
class QZConsoleMainWindow : public QMainWindow, public QZCommandLineView
{
    Q_OBJECT
public:
    explicit QZConsoleMainWindow(QWidget *parent = nullptr);
    ~QZConsoleMainWindow() override;

    QLineEdit *commandField() const { return m_commandField; }
    // In the command field, just after the typed text: why the last command
    // was refused (or what the operator should know of what it did), until
    // the next command is typed.
    QLabel *commandStatus() const { return m_commandStatus; }
    // Above the command field: what the operator must know of the stage
    // itself (the last session's stage not put back); hidden when empty.
    QLabel *stageNotice() const { return m_stageNotice; }
    void setStageNotice(const QString &text);
    // Below it: what the operator must know of the show's own files (its
    // temporary copy cannot be written); hidden when empty.
    QLabel *fileNotice() const { return m_fileNotice; }
    void setFileNotice(const QString &text);
    QZDarkView *channelArea() const { return m_channelArea; }
    QZCueView *cueView() const { return m_cueView; }
    // Takes the channel display into the channel area's scroll area.
    void setCueView(QZCueView *view);
    void setWillCloseHandler(std::function<void()> handler) { m_willClose = std::move(handler); }
    // Asked before the window closes (unsaved changes); false keeps it open.
    void setShouldCloseHandler(std::function<bool()> handler) { m_shouldClose = std::move(handler); }

    // What the command line shows in the window.
    void commandFieldChanged(const QString &text) override;
    void setNextCueTint(bool on) override;
    void setClickClearsCommand(bool on) override;
    void commandRefused(const QString &why) override;
    void commandRefusalWithdrawn(const QString &why) override;
    void buttonTitlesChanged() override { Q_EMIT commandButtonTitlesChanged(); }
    void channelsChanged() override;
    std::optional<QList<qint64>> chooseSubindices(const QList<qint64> &offered) override;
    // "find:" searches the shown patch table: the inspector's patch tab or
    // the patch window, whichever is visible.
    PatchTableOrder patchTableOrder() const override;
    qint64 patchTableSelectedRow() const override;
    void selectPatchTableRow(qint64 row) override;

Q_SIGNALS:
    // The command line changed the highlighted channels.
    void channelsDidChange();
    // The shortcut table changed: the command buttons take their new titles.
    void commandButtonTitlesChanged();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QZPatchTableWindow *shownPatchTable() const;
    void placeCommandStatus();

    QZDarkView *m_channelArea;
    QLineEdit *m_commandField;
    QLabel *m_commandStatus;
    QLabel *m_stageNotice;
    QLabel *m_fileNotice;
    QScrollArea *m_scrollArea;
    QPointer<QZCueView> m_cueView;
    std::function<void()> m_willClose;
    std::function<bool()> m_shouldClose;
};

} // namespace tessaline
