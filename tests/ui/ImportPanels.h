#pragma once

// The file panel and option sheet that File › Import … opens on a show
// window, answered as the operator answers them.
#include "ui/tables/QZOptionSheetDialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace tessaline::test {

// The dialog of that kind the window shows, once it shows; nullptr when none comes.
template <typename Dialog> Dialog *visibleDialogOf(QWidget &window)
{
    Dialog *found = nullptr;
    (void)QTest::qWaitFor([&] {
        for (Dialog *d : window.findChildren<Dialog *>())
            if (d->isVisible())
                found = d;
        return found != nullptr;
    });
    if (found) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(found));
    }
    return found;
}

// Picks the file in the panel the command opened: typed into the name
// field, then the panel's own accept reads the field.
inline void chooseInFilePanel(QWidget &window, const QString &path)
{
    QFileDialog *panel = visibleDialogOf<QFileDialog>(window);
    ASSERT_TRUE(panel);
    auto *name = panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(name);
    name->setText(path);
    static_cast<QDialog *>(panel)->accept();
}

// Ticks or unticks a box of the sheet with a click on its indicator (a box
// takes clicks on its indicator and title only).
inline void setOptionBox(QZOptionSheetDialog &sheet, const QString &key, bool on)
{
    auto *box = qobject_cast<QCheckBox *>(sheet.controlForKey(key));
    ASSERT_TRUE(box) << key.toStdString();
    ASSERT_TRUE(box->isEnabled()) << key.toStdString();
    if (box->isChecked() != on)
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    EXPECT_EQ(box->isChecked(), on) << key.toStdString();
}

// Types over the text of a field of the sheet.
inline void typeOptionField(QZOptionSheetDialog &sheet, const QString &key, const QString &text)
{
    auto *field = qobject_cast<QLineEdit *>(sheet.controlForKey(key));
    ASSERT_TRUE(field) << key.toStdString();
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

inline void clickSheetButton(QZOptionSheetDialog &sheet, QDialogButtonBox::StandardButton button)
{
    QPushButton *answer = sheet.findChild<QDialogButtonBox *>()->button(button);
    ASSERT_TRUE(answer);
    QTest::mouseClick(answer, Qt::LeftButton);
}

} // namespace tessaline::test
