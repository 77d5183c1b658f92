/*
 * Edits the shared output pages table in place and keeps the text it had at opening so that it can
 * be put back. The table view reads its cells from the shared table on demand and sends typed
 * values to editCell(), which asks refusalOfEdit() for a reason and lets the shared setters
 * decide. Buttons, double clicks and imports write to the same shared table and then reload the
 * model. m_edited remembers that something was written, and doneClicked() turns it into the result
 * on which runOn() stores the pages. runOn() makes the shared table before the sheet, because the
 * constructor copies its text.
 */
#include "ui/prefs/QZDMXPagesSheet.h"

#include "app/setup/SetupFiles.h"
#include "dmx/QZDMXPageConfig.h"
#include "dmx/QZDMXPagesConfig.h"
#include "platform/CTUserDefaults.h"
#include "app/tables/QZCallbackTableModel.h"
#include "ui/FilePanel.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QRegularExpression>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tessaline {

namespace {

// The counterpart of numberFromCell(): -1 shows as an empty cell, and an empty cell reads back as
// -1.
QString numberOrEmpty(int value)
{
    return value < 0 ? QString() : QString::number(value);
}

// An empty cell stands for "none" (-1); anything else must be a whole number.
std::optional<int> numberFromCell(const QVariant &value)
{
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return -1;
    bool ok = false;
    // ok also turns false for text such as "1.5" and for a number beyond the range of int, so both
    // give nullopt instead of 0.
    const int n = text.toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// The sign carries the state: 0 is off, above 0 is on, and below 0 is switched on but with no
// universe to send to.
QString stateText(int state)
{
    return state == 0 ? QStringLiteral("off") : state > 0 ? QStringLiteral("on") : QStringLiteral("on (no universe)");
}

} // namespace

// The pages' text is copied in the initializer list, before there is a control that could edit
// them; cancelClicked() sets the shared table up from this copy.
QZDMXPagesSheet::QZDMXPagesSheet(QWidget *parent)
    : QDialog(parent), m_resetConfig(QZDMXPagesConfig::sharedStringRepresentation())
{
    setWindowTitle(QStringLiteral("Output Pages"));
    setWindowModality(Qt::WindowModal);
    auto *layout = new QVBoxLayout(this);
    m_table = new QTableView(this);
    m_model = new QZCallbackTableModel(
        {QStringLiteral("Page"), QStringLiteral("Art-Net"), QStringLiteral("Net"), QStringLiteral("Sub-Net"),
         QStringLiteral("Universe"), QStringLiteral("sACN"), QStringLiteral("sACN Universe")},
        [] { return QZDMXPagesConfig::kNumberOfPages; },
        [](int column, int row) -> QVariant {
            // Asked for again at each cell instead of being kept, so the cells follow an import, a
            // reset or a fill that sets the shared table up anew.
            const auto pages = QZDMXPagesConfig::sharedDMXPagesConfig();
            if (!pages)
                return {};
            switch (column) {
            // Rows and the page arguments count from 0, the number shown from 1: row 0 is page 1.
            case Page: return QString::asprintf("%i", row + 1);
            case ArtNet: return stateText(pages->artNetStateForPage(row));
            case Net: return QString::number(pages->artNetNetworkForPage(row));
            case Subnet: return QString::number(pages->artNetSubnetForPage(row));
            case ArtUniverse: return numberOrEmpty(pages->artNetUniverseForPage(row));
            case SACN: return stateText(pages->sacnStateForPage(row));
            case SACNUniverse: return numberOrEmpty(pages->sacnUniverseForPage(row));
            default: return {};
            }
        },
        [this](int column, int row, const QVariant &value) { return editCell(column, row, value); }, this);
    // The two protocol columns are left out, which keeps the double click on them free for the
    // switch below.
    m_model->setEditableColumns({Net, Subnet, ArtUniverse, SACNUniverse});
    m_table->setModel(m_model);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // A double click on a protocol's cell switches it for the page.
    connect(m_table, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.column() == ArtNet)
            QZDMXPagesConfig::toggleArtNetEnabledForPage(index.row());
        else if (index.column() == SACN)
            QZDMXPagesConfig::toggleSacnEnabledForPage(index.row());
        else
            return;
        // Switching a protocol on and off again still counts as an edit; Done then stores the same
        // text once more.
        m_edited = true;
        m_model->reload();
    });
    layout->addWidget(m_table);
    m_refusal = new QLabel(this);
    m_refusal->setObjectName(QStringLiteral("refusal"));
    m_refusal->setStyleSheet(QStringLiteral("color: #b00000;"));
    m_refusal->setWordWrap(true);
    m_refusal->setVisible(false);
    layout->addWidget(m_refusal);

    auto *buttons = new QDialogButtonBox(this);
    // Buttons with an action or reset role do not make the box emit accepted or rejected, so they
    // leave the sheet open and need the clicked connections below.
    QPushButton *fill = buttons->addButton(QStringLiteral("Fill Net and Sub-Net"), QDialogButtonBox::ActionRole);
    QPushButton *defaults = buttons->addButton(QStringLiteral("Reset to Default"), QDialogButtonBox::ResetRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    buttons->addButton(QStringLiteral("Done"), QDialogButtonBox::AcceptRole);
    QPushButton *importButton = buttons->addButton(QStringLiteral("Import…"), QDialogButtonBox::ActionRole);
    QPushButton *exportButton = buttons->addButton(QStringLiteral("Export…"), QDialogButtonBox::ActionRole);
    importButton->setObjectName(QStringLiteral("importConfiguration"));
    exportButton->setObjectName(QStringLiteral("exportConfiguration"));
    connect(importButton, &QPushButton::clicked, this, [this] { chooseFile(false); });
    connect(exportButton, &QPushButton::clicked, this, [this] { chooseFile(true); });
    fill->setObjectName(QStringLiteral("fillNetSubnet"));
    defaults->setObjectName(QStringLiteral("resetToDefault"));
    connect(fill, &QPushButton::clicked, this, [this] { fillNetSubnet(); });
    connect(defaults, &QPushButton::clicked, this, [this] { resetToDefault(); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { doneClicked(); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { cancelClicked(); });
    layout->addWidget(buttons);
    resize(640, 430);
}

QZDMXPagesSheet *QZDMXPagesSheet::runOn(QWidget *window)
{
    if (!QZDMXPagesConfig::sharedDMXPagesConfig())
        QZDMXPagesConfig::initSharedDMXPagesConfig();
    auto *sheet = new QZDMXPagesSheet(window);
    // The sheet is deleted once it closes, so the returned pointer is good only until then.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(sheet, &QDialog::finished, sheet, [](int result) {
        // Only Done after an edit gives 1. Cancel, and Done without an edit, give 0 and leave the
        // stored text alone.
        if (result == 1)
            CTUserDefaults::standardUserDefaults().setObjectForKey(QZDMXPagesConfig::sharedStringRepresentation(),
                                                                   QLatin1String(DMXPagesConfigKey));
    });
    sheet->open();
    return sheet;
}

// Takes the row's present net, sub-net and universe, puts the new value in place of the edited one
// and looks for another page with the same three. With page 1 at 0/0/0 and page 2 at 0/0/1, typing
// 0 as page 2's universe gives 0/0/0 and names page 1. Nothing is changed here.
QString QZDMXPagesSheet::refusalOfEdit(int column, int row, const QVariant &value)
{
    const auto n = numberFromCell(value);
    // At most 40 characters of the typed text are quoted, so a long paste does not swell the
    // label.
    if (!n)
        return QStringLiteral("\u201c%1\u201d is not a whole number.").arg(value.toString().trimmed().left(40));
    const auto pages = QZDMXPagesConfig::sharedDMXPagesConfig();
    if (!pages)
        return QString();
    int net = pages->artNetNetworkForPage(row);
    int subnet = pages->artNetSubnetForPage(row);
    int universe = pages->artNetUniverseForPage(row);
    switch (column) {
    case Net:
        if (!QZDMXPageConfig::isValidNet(*n))
            return QStringLiteral("Net %1 is outside 0 to %2.").arg(*n).arg(QZDMXPageConfig::kMaxNet);
        net = *n;
        break;
    case Subnet:
        if (!QZDMXPageConfig::isValidSubnet(*n))
            return QStringLiteral("Sub-net %1 is outside 0 to %2.").arg(*n).arg(QZDMXPageConfig::kMaxSubnet);
        subnet = *n;
        break;
    case ArtUniverse:
        if (!QZDMXPageConfig::isValidArtNetUniverse(*n))
            return QStringLiteral("Universe %1 is outside 0 to %2.").arg(*n).arg(QZDMXPageConfig::kMaxArtNetUniverse);
        universe = *n;
        break;
    case SACNUniverse:
        if (!QZDMXPageConfig::isValidSacnUniverse(*n))
            return QStringLiteral("sACN universe %1 is outside 1 to %2.").arg(*n).arg(QZDMXPageConfig::kMaxSacnUniverse);
        // An emptied cell arrives as -1 and is not compared, so several pages can be without an
        // sACN universe.
        for (int page = 0; page < pages->numberOfPages(); ++page)
            if (*n > 0 && page != row && pages->sacnUniverseForPage(page) == *n)
                return QStringLiteral("Page %1 already sends sACN universe %2: give that page another universe first.")
                    .arg(page + 1)
                    .arg(*n);
        // The Art-Net address is untouched by this column, so the comparison of the three parts
        // below does not apply.
        return QString();
    default: return QString();
    }
    for (int page = 0; page < pages->numberOfPages(); ++page)
        if (page != row && pages->artNetNetworkForPage(page) == net && pages->artNetSubnetForPage(page) == subnet
            && pages->artNetUniverseForPage(page) == universe)
            return QStringLiteral("Page %1 already uses Art-Net net %2, sub-net %3, universe %4: give that page "
                                  "another one first.")
                .arg(page + 1)
                .arg(net)
                .arg(subnet)
                .arg(universe);
    return QString();
}

// Takes a typed value for the model. The reason shown comes from refusalOfEdit(), but whether the
// value was taken is found by comparing the pages' text before and after the setter, so the
// setters have the last word. The answer is true only when the text changed.
bool QZDMXPagesSheet::editCell(int column, int row, const QVariant &value)
{
    // Why an edit is refused shows beside the table until the next edit.
    const QString refusal = value.toString().trimmed() == m_model->data(m_model->index(row, column), Qt::DisplayRole).toString()
                                ? QString()
                                : refusalOfEdit(column, row, value);
    // Text equal to what the cell already shows gives an empty reason, which also clears the one
    // left by an earlier edit.
    m_refusal->setText(refusal);
    m_refusal->setVisible(!refusal.isEmpty());
    const auto n = numberFromCell(value);
    if (!n)
        return false;
    const QString before = QZDMXPagesConfig::sharedStringRepresentation();
    switch (column) {
    case Net: QZDMXPagesConfig::setSharedArtNetNetworkForPage(*n, row); break;
    case Subnet: QZDMXPagesConfig::setSharedArtNetSubnetForPage(*n, row); break;
    case ArtUniverse: QZDMXPagesConfig::setSharedArtNetUniverseForPage(*n, row); break;
    case SACNUniverse: QZDMXPagesConfig::setSharedSacnUniverseForPage(*n, row); break;
    default: return false;
    }
    const bool changed = QZDMXPagesConfig::sharedStringRepresentation() != before;
    // An edit that changes nothing must not wipe out the mark of an earlier one.
    m_edited = m_edited || changed;
    return changed;
}

void QZDMXPagesSheet::doneClicked()
{
    done(m_edited ? 1 : 0);
}

void QZDMXPagesSheet::cancelClicked()
{
    QZDMXPagesConfig::setupSharedConfigWithString(m_resetConfig);
    m_edited = false;
    // Not reject(): that is overridden to call this method, and the two would call each other
    // without end.
    done(0);
}

void QZDMXPagesSheet::resetToDefault()
{
    QZDMXPagesConfig::resetSharedToDefault();
    // Set without a comparison, so a reset counts as an edit even when the pages already had their
    // defaults.
    m_edited = true;
    m_model->reload();
}

void QZDMXPagesSheet::fillNetSubnet()
{
    const QModelIndex current = m_table->currentIndex();
    const auto pages = QZDMXPagesConfig::sharedDMXPagesConfig();
    // Without a current cell there is no row to take the net and sub-net from, and the button does
    // nothing.
    if (!current.isValid() || !pages)
        return;
    // The copy is filled first and the shared table then set up once from its text, instead of
    // being changed page by page.
    QZDMXPagesConfig copy = *pages;
    copy.fillNetSubnet(pages->artNetNetworkForPage(current.row()), pages->artNetSubnetForPage(current.row()));
    QZDMXPagesConfig::setupSharedConfigWithString(copy.stringRepresentation());
    m_edited = true;
    m_model->reload();
}

// One panel serves both directions: save decides its title and kind and, once a path is chosen,
// whether the pages are written or read.
void QZDMXPagesSheet::chooseFile(bool save)
{
    FilePanel::run(
        this,
        {.title = save ? QStringLiteral("Export Output Pages") : QStringLiteral("Import Output Pages"),
         .path = QDir::homePath(),
         .save = save,
         .message = QLatin1String(ImportFileMessage),
         .objectName = QStringLiteral("pagesFileDialog")},
        [this, save](const QString &path) {
            if (save)
                exportConfiguration(path);
            else
                importConfiguration(path);
        },
        this);
}

// Every part must consist of numbers, and a whole part must also be in range. "0,0,3,1,4,1;0,0"
// passes: the first part has five commas and good values, the second is short and needs only to be
// numeric. "0,0;0,0" fails for want of a whole page.
bool QZDMXPagesSheet::isPagesText(const QString &text)
{
    // At most six digits: a longer number is out of every range and would not parse.
    // A page of other than six numbers takes its defaults, as the pages text
    // reader gives it; a file needs one whole page to be a pages text at all.
    static const QRegularExpression page(QStringLiteral("^\\s*-?\\d{1,6}(\\s*,\\s*-?\\d{1,6})*\\s*$"));
    // A ";" at the very end gives an empty last part, which the pattern does not match.
    const QStringList pages = text.trimmed().split(QLatin1Char(';'));
    const auto isWholePage = [](const QString &p) { return p.count(QLatin1Char(',')) == QZDMXPageConfig::kPageFields - 1; };
    return pages.size() <= QZDMXPagesConfig::kNumberOfPages && std::any_of(pages.begin(), pages.end(), isWholePage) &&
           std::all_of(pages.begin(), pages.end(), [&](const QString &p) {
               if (!page.match(p).hasMatch())
                   return false;
               if (!isWholePage(p))
                   return true;
               const QStringList n = p.split(QLatin1Char(','));
               // The fourth and sixth numbers are checked for their form alone, by the pattern
               // above.
               return QZDMXPageConfig::isValidNet(n[0].trimmed().toInt()) &&
                      QZDMXPageConfig::isValidSubnet(n[1].trimmed().toInt()) &&
                      QZDMXPageConfig::isValidArtNetUniverse(n[2].trimmed().toInt()) &&
                      QZDMXPageConfig::isValidSacnUniverse(n[4].trimmed().toInt());
           });
}

// Writes the table as it stands in the sheet, with edits that Done has not stored yet.
bool QZDMXPagesSheet::exportConfiguration(const QString &path) const
{
    return exportText(path, QZDMXPagesConfig::sharedStringRepresentation());
}

bool QZDMXPagesSheet::importConfiguration(const QString &path)
{
    const auto text = importText(path, &isPagesText, QStringLiteral("Import Output Pages"));
    if (!text)
        return false;
    QZDMXPagesConfig::setupSharedConfigWithString(text->trimmed());
    // An import is an edit like any other: Cancel brings the former pages back, Done stores the
    // new ones.
    m_edited = true;
    m_model->reload();
    return true;
}

} // namespace tessaline
