#pragma once

#include "foundation/CTXMLObject.h"

#include <QString>

#include <memory>

namespace tessaline {

// One scene button of the live window: a label and the cue it goes to (a cue
// number as text, or "SUB-" and a sub number).
// Owns its texts; the button is the window's and is not kept here.
// Main thread.
class QZLiveScene
{
public:
    static constexpr const char *kElement = "scene";

    QZLiveScene();
    explicit QZLiveScene(const CTXMLObject &element);
    static std::shared_ptr<QZLiveScene> liveScene();
    static std::shared_ptr<QZLiveScene> liveSceneWithXMLObject(const CTXMLObject &element);

    CTXMLObject::Ptr xmlobject() const;

    const QString &label() const { return m_label; }
    void setLabel(const QString &label) { m_label = label; }
    const QString &cueString() const { return m_cuestring; }
    void setCueString(const QString &cueString) { m_cuestring = cueString; }

private:
    QString m_label;
    QString m_cuestring;
};

} // namespace tessaline
