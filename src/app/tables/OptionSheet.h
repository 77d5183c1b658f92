#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace tessaline {

// An option sheet whose controls mirror preference keys: every change of a
// control is written to its key at once (the import, export or merge that
// follows reads the keys), and the sheet says which controls are shown and
// enabled. The subclasses give the controls and their rules.
// Main thread.
class OptionSheet
{
public:
    enum class Kind { Box, Text, Integer };
    struct Control
    {
        const char *key;
        const char *title;
        Kind kind = Kind::Box;
    };

    virtual ~OptionSheet() = default;
    virtual QList<Control> controls() const = 0;
    virtual bool isShown(const QString &key) const;
    virtual bool isEnabled(const QString &key) const { return isShown(key); }
    // The control's value from the preferences (the registered defaults fill
    // keys never set).
    virtual QVariant value(const QString &key) const;
    // Writes the key, then applies the sheet's rules.
    virtual void setValue(const QString &key, const QVariant &value);
    // OK (1) stores what only OK stores; Cancel (-1) keeps every key as the
    // controls last set it.
    virtual void finish(int returnCode) { (void)returnCode; }
    // A text shown above the controls (what the operation reads); none by default.
    QString explanation() const { return m_explanation; }
    void setExplanation(const QString &text) { m_explanation = text; }

protected:
    virtual void didChange(const QString &key) { (void)key; }
    static bool boolForKey(const char *key);
    static void setBoolForKey(const char *key, bool on);

private:
    QString m_explanation;
};

} // namespace tessaline
