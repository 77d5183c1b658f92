#pragma once

#include "foundation/CTXMLObject.h"

#include <QHash>
#include <QList>
#include <QString>

namespace tessaline {

class QZChannelSetupSheetController;

// The files of the channel setup sheet: channel profiles ("qzprofile": one
// "chan" definition, or "profiles" holding several named ones) that add parts
// to the channel being set up or replace its selected part, the selected part
// saved as a profile, and the defined values of the selected parameter read
// from and written to text, CSV, "dmxvalues" or HTML files.
// Works on the sheet's model, which it does not own. Main thread.
namespace QZChannelProfileFiles {

// A profile a file offers: its title ("name", else "profile-<n>") and its
// "chan" element (nullptr when the profile has none).
struct Profile
{
    QString title;
    CTXMLObject::Ptr chan;
};

// One item of the menu of profile files: a profile (with its file and tag)
// or a folder (with its entries).
struct MenuEntry
{
    QString title;
    QString path; // the profile's file; empty for a folder
    qint64 tag = 0;
    QList<MenuEntry> children;
};

// The tag of the menu's "Choose File…" item.
constexpr qint64 kChooseFileTag = 65535;

// Adds a folder's tree to the menu: its subfolders first (each a submenu),
// then its "qzprofile" files, each by path order and titled by its name
// without extension; tags number on from startingTag across submenus. Each
// profile's title goes into paths (a later title replaces an earlier one).
// Answers the next free tag; an unreadable or empty folder adds nothing.
qint64 addChannelProfilesFromDirectory(const QString &folder, QList<MenuEntry> &menu, qint64 startingTag,
                                       QHash<QString, QString> &paths);

// The profiles of a file: one untitled for a "chan" root, one per "profile"
// of a "profiles" root. Empty, with the reason in problem, when the file is
// missing, does not parse or has another root.
QList<Profile> profilesInFile(const QString &path, QString *problem = nullptr);

// The parts of a "chan" element: added (unpatched, each with its address
// step) or, with replaceSelected, the last one in place of the selected part,
// keeping that part's base address, group, note and use. False when nothing
// was taken (no parts, or nothing selected to replace).
bool importChanIntoSheet(QZChannelSetupSheetController &sheet, const CTXMLObject &chan, bool replaceSelected);

// Writes the selected part (as channel 1) as a profile file; false without a
// selected part or when the file could not be written.
bool exportSelectedPart(const QZChannelSetupSheetController &sheet, const QString &path);

// The selected parameter reads defined values from the file; false without
// a selected parameter or a readable file.
bool importDefinedValues(QZChannelSetupSheetController &sheet, const QString &path);
// "Exported Levels from <show>", or "Exported Levels" without a show title.
QString titleForExportedValues(const QString &showTitle);
// The selected parameter's defined values, by the path's extension: "txt"
// tab-separated, "csv" comma-separated, "dmxvalues" XML, else HTML with the
// title. False (with the reason) without values or when the file could not
// be written.
bool exportDefinedValues(const QZChannelSetupSheetController &sheet, const QString &path, const QString &title,
                         QString *problem = nullptr);

} // namespace QZChannelProfileFiles

} // namespace tessaline
