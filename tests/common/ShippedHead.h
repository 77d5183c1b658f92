#pragma once

#include "foundation/CTXMLObject.h"
#include "patch/QZChannelPart.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZSubindexRef.h"
#include "patch/QZSubchannel.h"

#include <QFile>
#include <QString>

#include <memory>

// A channel made from the profile of that name the program ships (a moving
// head of one part), its part patched from the address on; nullptr when the
// profile cannot be read.
inline std::shared_ptr<tessaline::QZChannelTemplate> shippedHeadAtAddress(const QString &name, qint64 address)
{
    using namespace tessaline;
    QFile file(QStringLiteral(TESSALINE_SHARE_DIR "/channel_setups/%1.qzprofile").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    QString problem;
    const auto chan = CTXMLObject::wellFormedRootWithData(file.readAll(), &problem);
    auto head = chan ? QZChannelTemplate::channelTemplateWithXMLObjectImportMode(*chan, 0) : nullptr;
    if (!head || head->numberOfParts() != 1)
        return nullptr;
    const auto part = head->parts().first();
    part->setBaseAddress(address);
    for (const auto &sc : part->subchannels())
        sc->setAddress(address + sc->offset());
    return head;
}
