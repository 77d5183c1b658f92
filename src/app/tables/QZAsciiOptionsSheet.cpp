/*
 * Offers the options for reading or writing ASCII cue text and derives from the use given at
 * construction which of them are shown, enabled or held off. Visibility is decided first, and
 * isEnabled() builds on it. The exclusion of patch and substituted dimmers is kept in two places:
 * setupSubstituteDimmers() clears the stored patch key, at construction and after each write of
 * the substitute key, and isEnabled() locks the patch box meanwhile.
 */
#include "app/tables/QZAsciiOptionsSheet.h"

namespace tessaline {

namespace {
constexpr const char *kPatch = "ascii_patch_enabled";
constexpr const char *kClear = "ascii_clear_enabled";
constexpr const char *kSubstitute = "ascii_substitute_dimmers";
constexpr const char *kTranslate = "ascii_translate_enabled";
constexpr const char *kTranslateHTP = "ascii_translate_htp";
const QStringList kInputOnly = {QStringLiteral("ascii_accepted_page"), QStringLiteral("ascii_clear_enabled"),
                                QLatin1String(kTranslate), QLatin1String(kTranslateHTP)};
const QStringList kOutputOnly = {QStringLiteral("ascii_hex_enabled"), QStringLiteral("ascii_zero_patch_enabled"),
                                 QStringLiteral("ascii_subindices_enabled"), QLatin1String(kSubstitute)};
} // namespace

QZAsciiOptionsSheet::QZAsciiOptionsSheet(Use use) : m_use(use), m_input(use != Use::Output)
{
    setupSubstituteDimmers();
}

QList<OptionSheet::Control> QZAsciiOptionsSheet::controls() const
{
    return {
        {kPatch, "Patch"},
        {"ascii_cues_enabled", "Cues"},
        {"ascii_groups_enabled", "Groups"},
        {"ascii_subs_enabled", "Subs"},
        {"ascii_accepted_page", "Accepted page", Kind::Text},
        {kClear, "Clear the show first"},
        {"ascii_hex_enabled", "Hexadecimal levels"},
        {"ascii_zero_patch_enabled", "Patch unpatched channels to 0"},
        {"ascii_text_enabled", "Texts"},
        {"ascii_set_enabled", "SET lines"},
        {"ascii_subindices_enabled", "Parameters"},
        {kTranslate, "Translate channels"},
        {kTranslateHTP, "Translate highest takes precedence"},
        {kSubstitute, "Substitute dimmers for channels"},
    };
}

bool QZAsciiOptionsSheet::isShown(const QString &key) const
{
    if (!OptionSheet::isShown(key))
        return false;
    // Clear, hex, zero patch and parameters stay visible but disabled on the other side.
    if (key == QLatin1String("ascii_accepted_page") || key == QLatin1String(kTranslate)
        || key == QLatin1String(kTranslateHTP))
        return m_input;
    if (key == QLatin1String(kSubstitute))
        return !m_input;
    return true;
}

bool QZAsciiOptionsSheet::isEnabled(const QString &key) const
{
    if (!isShown(key))
        return false;
    // This test and the one for the clear key must come before the kInputOnly lookup. That list
    // holds both keys and would enable them for any input, even with translation off or when
    // merging.
    if (key == QLatin1String(kTranslateHTP))
        return m_input && boolForKey(kTranslate);
    if (key == QLatin1String(kClear))
        return m_use == Use::Open;
    if (kInputOnly.contains(key))
        return m_input;
    if (kOutputOnly.contains(key))
        return !m_input;
    if (key == QLatin1String(kPatch))
        return m_input || !boolForKey(kSubstitute);
    return true;
}

QVariant QZAsciiOptionsSheet::value(const QString &key) const
{
    // Only the answer is forced to false; the stored preference stays as it is for the next sheet
    // that opens a file.
    if (key == QLatin1String(kClear) && m_use != Use::Open)
        return false;
    return OptionSheet::value(key);
}

void QZAsciiOptionsSheet::didChange(const QString &key)
{
    if (key == QLatin1String(kSubstitute))
        setupSubstituteDimmers();
}

void QZAsciiOptionsSheet::setupSubstituteDimmers()
{
    // Acts only when writing, since the patch key is shared with the input sheets. It writes the
    // key directly, so didChange() is not entered again. Switching substitution off later enables
    // the patch box but does not switch it back on.
    if (!m_input && boolForKey(kSubstitute) && boolForKey(kPatch))
        setBoolForKey(kPatch, false);
}

} // namespace tessaline
