/*
 * Presents an option sheet as a form and keeps no option values of its own apart from what the
 * widgets display. An edit goes to the sheet under its key, then refresh reads each control's
 * value, visibility and enabled state back, since one option may affect another. The OK and Cancel
 * buttons both end in finishWith, which informs the sheet, closes the dialog and calls the
 * callback.
 */
#include "ui/tables/QZOptionSheetDialog.h"

#include "app/tables/OptionSheet.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tessaline {

QZOptionSheetDialog::QZOptionSheetDialog(OptionSheet &sheet, const QString &title, QWidget *parent)
    : QDialog(parent), m_sheet(sheet), m_form(new QFormLayout)
{
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    QFormLayout *form = m_form;
    for (const OptionSheet::Control &control : m_sheet.controls()) {
        const QString key = QLatin1String(control.key);
        if (control.kind == OptionSheet::Kind::Box) {
            auto *box = new QCheckBox(QLatin1String(control.title), this);
            connect(box, &QCheckBox::toggled, this, [this, key](bool on) {
                m_sheet.setValue(key, on);
                refresh();
            });
            // A box carries its own title and takes the whole row; a field gets its title as the
            // row's label.
            form->addRow(box);
            m_controls[key] = box;
        } else {
            auto *field = new QLineEdit(this);
            // textEdited reports typing but not setText, so filling the field in refresh does not
            // write back to the sheet.
            connect(field, &QLineEdit::textEdited, this, [this, key](const QString &text) {
                m_sheet.setValue(key, text);
                refresh();
            });
            form->addRow(QLatin1String(control.title), field);
            m_controls[key] = field;
        }
        m_controls[key]->setObjectName(key);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { finishWith(1); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { finishWith(-1); });
    auto *layout = new QVBoxLayout(this);
    if (const QString text = m_sheet.explanation(); !text.isEmpty()) {
        auto *label = new QLabel(text, this);
        label->setObjectName(QStringLiteral("explanation"));
        label->setWordWrap(true);
        label->setMinimumWidth(380);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(label);
    }
    // The form has had no parent until now; from here the dialog's layout owns it.
    layout->addLayout(form);
    layout->addWidget(buttons);
    // This comes last because refresh needs the finished control map and the rows in the form.
    refresh();
}

QWidget *QZOptionSheetDialog::controlForKey(const QString &key) const
{
    const auto it = m_controls.find(key);
    return it == m_controls.end() ? nullptr : it->second;
}

void QZOptionSheetDialog::refresh()
{
    for (const auto &[key, widget] : m_controls) {
        // setChecked emits toggled, whose handler would write the value back and call refresh
        // again from inside this loop.
        const QSignalBlocker quiet(widget);
        const QVariant value = m_sheet.value(key);
        // The field with the focus is skipped: setText would move the cursor to the end and could
        // replace text still being typed.
        if (auto *box = qobject_cast<QCheckBox *>(widget))
            box->setChecked(value.toBool());
        else if (auto *field = qobject_cast<QLineEdit *>(widget); field && !field->hasFocus())
            field->setText(value.toString());
        // Hiding by row takes the field's label away with it.
        m_form->setRowVisible(widget, m_sheet.isShown(key));
        widget->setEnabled(m_sheet.isEnabled(key));
    }
}

void QZOptionSheetDialog::openWithCallback(std::function<void(int)> done)
{
    m_done = std::move(done);
    open();
}

void QZOptionSheetDialog::finishWith(int code)
{
    // The sheet is finished and the dialog closed before the callback runs, so the callback can
    // open another panel without this one in front. Deletion on close waits for the event loop,
    // which leaves m_done readable here.
    m_sheet.finish(code);
    if (code == 1)
        accept();
    else
        reject();
    if (m_done)
        m_done(code);
}

} // namespace tessaline
