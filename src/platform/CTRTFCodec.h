#pragma once

#include "platform/CTAttributedString.h"

#include <QString>

#include <optional>

namespace tessaline {

// Rich text as RTF, the form the show file stores it in. The writer emits a
// font table, a colour table and one group-free run of controls per run of
// attributes (\f \fs \b \i \ul \cf), text escaped, non-ASCII as \uN. The
// system's text colour is the RTF default colour (\cf0); a run without a
// colour writes no \cf. The reader is tolerant: font and colour tables,
// \b \i \ul \ulnone \cf \fs \f \plain \par \line \tab \uN \'hh, escapes;
// destinations marked {\* ...} and other known destinations are skipped.
// Nesting and every count are bounded. Any thread.
class CTRTFCodec
{
public:
    static QString rtfFromAttributedString(const CTAttributedString &text);
    // nullopt when the text is not RTF (it does not begin "{\rtf").
    static std::optional<CTAttributedString> attributedStringFromRTF(const QString &rtf);
};

} // namespace tessaline
