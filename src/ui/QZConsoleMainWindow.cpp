#include "ui/QZConsoleMainWindow.h"

#include "ui/QZDarkView.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tessaline {

QZConsoleMainWindow::QZConsoleMainWindow(QWidget *parent)
    : QMainWindow(parent)
    , m_channelArea(new QZDarkView)
    , m_commandField(new QLineEdit)
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_channelArea->setObjectName(QStringLiteral("channelArea"));
    m_channelArea->setMinimumSize(400, 240);
    m_commandField->setObjectName(QStringLiteral("commandField"));
    m_commandField->setPlaceholderText(QStringLiteral("command"));
    QFont font = m_commandField->font();
    font.setFamily(QStringLiteral("Monospace"));
    font.setPointSize(font.pointSize() + 2);
    m_commandField->setFont(font);
    layout->addWidget(m_channelArea, 1);
    layout->addWidget(m_commandField);
    setCentralWidget(central);
    resize(900, 600);
}

void QZConsoleMainWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (m_willClose)
        m_willClose();
}

} // namespace tessaline
