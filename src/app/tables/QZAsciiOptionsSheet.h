#pragma once

#include "app/tables/OptionSheet.h"

namespace tessaline {

// What USITT ASCII cue text takes when it is read (import, paste: input) or
// written (export: output). Writing substituted dimmers and writing the
// patch exclude each other: with substitute dimmers on, the patch box is off
// and disabled. Main thread.
class QZAsciiOptionsSheet : public OptionSheet
{
public:
    explicit QZAsciiOptionsSheet(bool input);

    bool input() const { return m_input; }
    QList<Control> controls() const override;
    bool isShown(const QString &key) const override;
    bool isEnabled(const QString &key) const override;

protected:
    void didChange(const QString &key) override;

private:
    void setupSubstituteDimmers();
    bool m_input;
};

} // namespace tessaline
