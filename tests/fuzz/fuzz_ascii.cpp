// USITT ASCII cue text arrives in files from other consoles: no input may
// crash, hang or grow memory beyond the size of the text. Every maker hook is
// switched on so that each dispatch path is reached.
#include "cues/QZAbstractAsciiParser.h"
#include "cues/QZCueList.h"
#include "cues/QZCueListParser.h"
#include "cues/QZGroupList.h"
#include "cues/QZSubList.h"
#include "document/QZCueDocument.h"
#include "patch/QZChannelTranslations.h"
#include "patch/QZChannelsSetup.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

using namespace tessaline;

namespace {

class EveryPathParser : public QZAbstractAsciiParser
{
protected:
    bool recognizedMfgBasic() override { return tokens().first().startsWith(QLatin1String("$$b")); }
    bool recognizedMfgPrimary() override { return tokens().first().size() > 2; }
    bool recognizedMfgSecondary() override { return !tokens().first().startsWith(QLatin1String("$$n")); }
    bool doMfgPrimary() override
    {
        // A maker record may choose its own context.
        setState(tokens().size() > 1 ? 5 + int(tokens().size() % 3) : 5);
        return true;
    }
    bool doTextForCuePageText(const QString &, const QString &, const QString &text) override
    {
        return text != QLatin1String("stop");
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    EveryPathParser parser;
    (void)parser.parseData(bytes);
    // The log holds at most a few lines per input character.
    if (parser.message().size() > 200 * (qsizetype(size) + 2))
        abort();
    (void)parser.tokenStringForText();

    // The same text applied to a small show: every number from the text is
    // bounded before it indexes the patch or the cues.
    QZCueDocument doc;
    const auto setup = doc.channelsSetup();
    setup->setNumberOfChannels(16);
    setup->patchOneToOne();
    setup->makeSubchannelRefs();
    auto groups = std::make_shared<QZGroupList>(&doc);
    auto subs = std::make_shared<QZSubList>(&doc);
    QZCueListParser show(doc.cues(), setup, true, QZChannelTranslations::channelTranslations());
    show.setGroupList(groups);
    show.setSubList(subs);
    show.setAllowClear(true);
    show.setShouldParseText(true);
    (void)show.parseData(bytes);
    if (setup->numberOfChannels() > QZCueListParser::kMaxChannel)
        abort();
    return 0;
}
