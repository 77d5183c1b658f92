/*
 * Lists the preference keys and labels for merging another show; the two channel limits are
 * integer fields, and the class adds no state or rules to those of OptionSheet.
 */
#include "app/tables/QZMergeCuesOptionsSheet.h"

namespace tessaline {

QList<OptionSheet::Control> QZMergeCuesOptionsSheet::controls() const
{
    return {
        {"import_show_info", "Show information"},
        {"merge_cues", "Cues"},
        {"merge_groups", "Groups"},
        {"merge_subs", "Subs"},
        {"translate_on_import", "Translate channels"},
        {"ascii_translate_htp", "Translate highest takes precedence"},
        {"merge_limit_channel_range", "Only channels"},
        {"merge_limit_channel_low", "from", Kind::Integer},
        {"merge_limit_channel_high", "to", Kind::Integer},
    };
}

} // namespace tessaline
