/*
 * Holds one button's label and cue text and converts them to and from a "scene" element; reading
 * starts from the defaults, so a child missing from the element leaves its default in place.
 */
#include "document/QZLiveScene.h"

namespace tessaline {

QZLiveScene::QZLiveScene() : m_label(QStringLiteral("??")), m_cuestring(QStringLiteral("")) {}

QZLiveScene::QZLiveScene(const CTXMLObject &element) : QZLiveScene()
{
    if (const auto label = element.oneChildWithIdent(QStringLiteral("label")))
        m_label = label->data().isNull() ? QStringLiteral("") : label->data();
    if (const auto cue = element.oneChildWithIdent(QStringLiteral("q")))
        m_cuestring = cue->data().isNull() ? QStringLiteral("") : cue->data();
}

std::shared_ptr<QZLiveScene> QZLiveScene::liveScene()
{
    return std::make_shared<QZLiveScene>();
}

std::shared_ptr<QZLiveScene> QZLiveScene::liveSceneWithXMLObject(const CTXMLObject &element)
{
    return std::make_shared<QZLiveScene>(element);
}

CTXMLObject::Ptr QZLiveScene::xmlobject() const
{
    auto element = CTXMLObject::objectWithIdent(QString::fromLatin1(kElement));
    element->addChildWithIdentData(QStringLiteral("label"), m_label);
    element->addChildWithIdentData(QStringLiteral("q"), m_cuestring);
    return element;
}

} // namespace tessaline
