#pragma once

#include <QString>

namespace tessaline {

// Where the program's support folders are. The paths come from the program's
// own string table under fixed keys; a current and an older location are known
// for the shared folder (resources beside the program, "share/tessaline") and
// the user's folder ($XDG_DATA_HOME/tessaline; formerly "~/.tessaline").
// Nothing is cached: every call asks the table and the file system again.
// Static only; any thread (after the application object exists).
class QZApplicationSupport
{
public:
    static constexpr const char *kAppSupportPathKey = "app_support_path";
    static constexpr const char *kOldAppSupportPathKey = "old_app_support_path";
    static constexpr const char *kUserAppSupportPathKey = "user_app_support_path";
    static constexpr const char *kOldUserAppSupportPathKey = "old_user_app_support_path";

    QZApplicationSupport() = delete;

    // The table entry for the key; an unknown key answers itself.
    static QString localizedPathString(const QString &key);

    static QString updatedAppSupportPath();
    static QString oldAppSupportPath();
    // The updated shared folder when something exists there, else the old one
    // when something exists there, else the updated one.
    static QString appSupportPath();
    static QString chooseSupportPath(const QString &updatedPath, const QString &oldPath);

    static QString _userAppSupportPath();    // may begin with "~"
    static QString _oldUserAppSupportPath(); // may begin with "~"
    static QString userSupportPath();        // the current user folder, tilde expanded
};

} // namespace tessaline
