#include "document/QZChannelBox.h"

#include "cues/QZCue.h"
#include "cues/QZCueTime.h"
#include "cues/QZGroupList.h"
#include "document/ChannelDisplayQueries.h"
#include "document/QZCueDocument.h"
#include "platform/CTNumberText.h"

namespace tessaline {

QZChannelBox::QZChannelBox(qint64 channel, const QRectF &frame)
    : m_frame(frame)
    , m_channel(channel)
{
}

QZChannelBox::QZChannelBox(const CTXMLObject &element)
{
    const auto number = [&](const char *ident) {
        return doubleValue(element.dataOfOneChildWithIdent(QString::fromLatin1(ident)));
    };
    m_frame = QRectF(number("x"), number("y"), number("w"), number("h"));
    m_channel = integerValue(element.dataOfOneChildWithIdent(QStringLiteral("c")));
    m_alignment = integerValue(element.dataOfOneChildWithIdent(QStringLiteral("a")));
}

CTXMLObject::Ptr QZChannelBox::xmlobject() const
{
    auto element = CTXMLObject::objectWithIdent(QStringLiteral("cb"));
    element->addChildWithIdentFloatData(QStringLiteral("x"), float(m_frame.x()));
    element->addChildWithIdentFloatData(QStringLiteral("y"), float(m_frame.y()));
    element->addChildWithIdentFloatData(QStringLiteral("w"), float(m_frame.width()));
    element->addChildWithIdentFloatData(QStringLiteral("h"), float(m_frame.height()));
    element->addChildWithIdentIntegerData(QStringLiteral("c"), m_channel);
    element->addChildWithIdentIntegerData(QStringLiteral("a"), m_alignment);
    return element;
}

void QZChannelBox::setShortNameForColumnIndex(qint64 column)
{
    const qint64 m = column % 5;
    m_shortName = m_channel > 99 && m >= 1 && m <= 3;
}

QString QZChannelBox::shortDisplayStringForChannel() const
{
    return QLatin1Char(' ') + QString::number(m_channel).mid(1);
}

namespace {

// The change rule: the level against the previous cue's; unpatched channels
// (k 2 or 3) use the unpatched variants.
int changeAttributes(double v, const QZChannelBoxContext &context, qint64 channel, int k)
{
    const bool unpatched = k >= 2;
    const int up = unpatched ? 12 : 9;
    const int down = unpatched ? 13 : 10;
    const int same = unpatched ? 11 : 8;
    if (!context.prevq)
        return v == 0 ? same : up;
    const double p = context.prevq->levelForChannelSubindex(channel, context.subindex);
    if (v > p)
        return up;
    if (v < p)
        return down;
    if (unpatched)
        return 11;
    return context.dimStaticOutChannels && !(v > 0) ? 11 : 8;
}

} // namespace

QZChannelBoxAppearance QZChannelBox::appearanceWithContext(const QZChannelBoxContext &context) const
{
    QZChannelBoxAppearance look;
    if (!context.source || m_channel < 1 || m_channel > context.numberOfChannels || !context.curq)
        return look;
    const QZCue &curq = *context.curq;
    const qint64 s = context.subindex;
    const int k = highlightColorForChannelAtNumber(*context.source, m_channel);
    look.drawn = true;
    look.numberAttributes = k;
    const bool marked = curq.markForChannelSubindex(m_channel, s);
    look.underline = marked;
    look.number = m_shortName ? shortDisplayStringForChannel() : QString::number(m_channel);

    const double l = curq.levelForChannelSubindex(m_channel, s);
    double v = l;
    bool cueDecides = true;
    if (context.liveMode) {
        const double c = context.cueMasterLevel * l;
        const double sub = context.subq ? context.subq->levelForChannelSubindex(m_channel, s) : 0.0;
        const double factor = s == 0 ? context.masterLevel : 1.0;
        const bool subMarks = s != 0 && context.subq && context.subq->markForChannelSubindex(m_channel, s);
        const bool markWins = context.marksOverrideSubs && marked;
        const bool subDecides = (subMarks || sub > c) && !markWins;
        v = factor * (subDecides ? sub : c);
        cueDecides = !subDecides;
        if (context.isubq && context.isubq->markForChannelSubindex(m_channel, s)) {
            const double i = context.isubq->levelForChannelSubindex(m_channel, s);
            if (i < 100) {
                v = v * i / 100.0;
                cueDecides = false;
            }
        }
    }
    look.levelAttributes = cueDecides ? changeAttributes(v, context, m_channel, k) : 1;
    look.level = displayStringForLevel(v, context.levelDisplayMode);

    if (context.nextq) {
        const double n = context.nextq->levelForChannelSubindex(m_channel, s);
        const int base = k >= 2 ? 19 : 16;
        look.nextAttributes = n > v ? base + 1 : n < v ? base + 2 : base;
        look.next = displayStringForLevel(n, context.levelDisplayMode);
    } else if (context.inCueMode) {
        if (const auto *groups = dynamic_cast<const QZGroupList *>(context.source->groups().get())) {
            const float g = curq.channelSubindexIsSetByPresets(m_channel, s, *groups);
            if (g > 0) {
                const QString text = QZCueTime::cueFormattedFloat(g);
                look.preset = text.size() > 2 ? QStringLiteral("<") : text;
            }
        }
    }
    return look;
}

} // namespace tessaline
