#pragma once

#include "app/tables/OptionSheet.h"

namespace tessaline {

// What USITT ASCII cue text takes when it is read (import, paste: input) or
// written (export: output). Writing substituted dimmers and writing the
// patch exclude each other: with substitute dimmers on, the patch box is off
// and disabled. Text merged into an open show (import, paste) never obeys
// its CLEAR records, so there the clear box shows off and disabled, whatever
// the preference holds for opening a file. Main thread.
class QZAsciiOptionsSheet : public OptionSheet
{
public:
    enum class Use { Open, Merge, Output };
    explicit QZAsciiOptionsSheet(Use use);

    bool input() const { return m_use != Use::Output; }
    QList<Control> controls() const override;
    bool isShown(const QString &key) const override;
    bool isEnabled(const QString &key) const override;
    QVariant value(const QString &key) const override;

protected:
    void didChange(const QString &key) override;

private:
    void setupSubstituteDimmers();
    Use m_use;
    bool m_input;
};

} // namespace tessaline
