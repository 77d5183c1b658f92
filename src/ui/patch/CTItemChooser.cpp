/*
 * Shows a list in a popup and gives its handler one answer, an item index or -1. Every way of
 * closing the sheet runs through answer(), whose m_answered flag lets only the first call count.
 */
#include "ui/patch/CTItemChooser.h"

#include "ui_CTItemChooser.h"

#include "patch/QZColorEntryFinder.h"

namespace tessaline {

CTItemChooser::CTItemChooser(QWidget *parent) : QDialog(parent), m_ui(std::make_unique<Ui::CTItemChooser>())
{
    m_ui->setupUi(this);
    setWindowModality(Qt::WindowModal);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, [this] { answer(selectedItem()); });
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, [this] { answer(-1); });
    // Closing the sheet any other way is a cancel.
    connect(this, &QDialog::finished, this, [this] { answer(-1); });
}

// Defined here because the unique_ptr needs the complete Ui type to delete it.
CTItemChooser::~CTItemChooser() = default;

QComboBox *CTItemChooser::popup() const
{
    return m_ui->popup;
}

void CTItemChooser::setMessageItems(const QString &message, const QStringList &items, bool separatorBeforeLast)
{
    m_ui->message->setText(message);
    m_ui->popup->clear();
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (separatorBeforeLast && i == items.size() - 1 && i > 0)
            m_ui->popup->insertSeparator(m_ui->popup->count());
        // The index is stored as item data because a separator takes a popup row: of three items
        // with a separator, the last sits in row 3 but answers 2.
        m_ui->popup->addItem(items.at(i), int(i));
    }
}

int CTItemChooser::selectedItem() const
{
    const QVariant item = m_ui->popup->currentData();
    return item.isValid() ? item.toInt() : -1;
}

// The flag is set before the handler runs and the dialog closes, since accept() and reject() emit
// finished, which calls back with -1. A dialog that is already hidden is not closed again.
void CTItemChooser::answer(int value)
{
    if (m_answered)
        return;
    m_answered = true;
    if (m_answer)
        m_answer(value);
    if (isVisible())
        value >= 0 ? accept() : reject();
}

CTItemChooser *CTItemChooser::openSheet(QWidget *parent, const QString &message, const QStringList &items,
                                        std::function<void(int)> handler, bool separatorBeforeLast)
{
    auto *chooser = new CTItemChooser(parent); // owned by the parent
    // The returned pointer is valid only until the sheet closes.
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setMessageItems(message, items, separatorBeforeLast);
    chooser->setAnswerHandler(std::move(handler));
    chooser->open();
    return chooser;
}

CTItemChooser *openColorChooser(QZColorEntryFinder &finder, QWidget *window)
{
    // Without a window of the finder's own, the one passed in stays the parent.
    if (auto *own = qobject_cast<QWidget *>(finder.chooserParentWindow()))
        window = own;
    return CTItemChooser::openSheet(window, QStringLiteral("Choose Color:"), finder.chooserTitles(),
                                    [&finder](int answer) { finder.didEndSheetReturnCode(answer); }, true);
}

} // namespace tessaline
