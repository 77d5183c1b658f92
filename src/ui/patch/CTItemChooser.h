#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>

class QComboBox;

namespace Ui {
class CTItemChooser;
}

namespace tessaline {

class QZColorEntryFinder;

// The small sheet that asks for one item of a list: a message and a popup.
// OK answers the chosen item's index, Cancel -1, through the handler given.
// Main thread.
class CTItemChooser : public QDialog
{
    Q_OBJECT
public:
    explicit CTItemChooser(QWidget *parent = nullptr);
    ~CTItemChooser() override;

    // Opens a chooser as a sheet on the parent, which owns it until it closes
    // and deletes itself. The popup may still be preselected after this.
    static CTItemChooser *openSheet(QWidget *parent, const QString &message, const QStringList &items,
                                    std::function<void(int answer)> handler, bool separatorBeforeLast = false);

    // Items, with a separator before the last one when asked (the popup's
    // index still counts items only).
    void setMessageItems(const QString &message, const QStringList &items, bool separatorBeforeLast = false);
    void setAnswerHandler(std::function<void(int answer)> handler) { m_answer = std::move(handler); }
    QComboBox *popup() const;
    // The item index of the popup's selection; -1 for none.
    int selectedItem() const;

private:
    void answer(int value);

    std::unique_ptr<Ui::CTItemChooser> m_ui;
    std::function<void(int)> m_answer;
    bool m_answered = false;
};

// Opens the colour chooser of a search with several matches, as a sheet on
// the window (the finder's own window when it has one); the choice goes back
// to the finder, which tells its delegate. The finder must outlive the sheet.
CTItemChooser *openColorChooser(QZColorEntryFinder &finder, QWidget *window);

} // namespace tessaline
