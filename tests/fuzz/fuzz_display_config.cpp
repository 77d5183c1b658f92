// Feeds arbitrary bytes to the display configuration readers as a
// "qzdconfig" file or a show's "display_configs" element would arrive, then
// writes what was read, which must parse again, and reads that.
#include "document/QZDisplayConfig.h"
#include "document/QZDisplayConfigManager.h"
#include "foundation/CTXMLObject.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace tessaline;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto root = CTXMLObject::rootWithData(bytes);
    if (!root)
        return 0;
    QZDisplayConfigManager manager;
    manager.setupWithXMLObject(*root);
    manager.currentDisplayConfig()->autoZoomInView(QSizeF(640, 480));
    const auto config = QZDisplayConfig::displayConfigWithXMLObject(*root);
    bool isCommand = false;
    (void)config->annotationTextAtPoint(QPointF(10, 10), QZLabelTextAttributes(), isCommand);
    const QString written = QZDisplayConfigManager::xmlStringOfDisplayConfig(*config);
    const auto again = CTXMLObject::rootWithString(written);
    if (!again)
        std::abort();
    (void)QZDisplayConfigManager::xmlStringOfDisplayConfig(*QZDisplayConfig::displayConfigWithXMLObject(*again));
    (void)manager.copy()->xmlobject()->xmlString();
    return 0;
}
