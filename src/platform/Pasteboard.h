#pragma once

#include <QMimeData>

#include <memory>

namespace tessaline {

// The general pasteboard that cues are copied to and pasted from. The
// application installs one over the system clipboard; headless runs and
// tests keep the in-memory one.
// Threads: main thread only.
class Pasteboard
{
public:
    virtual ~Pasteboard() = default;
    // The contents; nullptr when empty.
    virtual const QMimeData *mimeData() const = 0;
    // Replaces the contents (and so the types offered).
    virtual void setMimeData(std::unique_ptr<QMimeData> data) = 0;

    // The pasteboard in use; never null.
    static std::shared_ptr<Pasteboard> general();
    // Installs a pasteboard (nullptr puts a fresh in-memory one back).
    static void setGeneral(std::shared_ptr<Pasteboard> pasteboard);
};

class MemoryPasteboard : public Pasteboard
{
public:
    const QMimeData *mimeData() const override { return m_data.get(); }
    void setMimeData(std::unique_ptr<QMimeData> data) override { m_data = std::move(data); }

private:
    std::unique_ptr<QMimeData> m_data;
};

} // namespace tessaline
