#pragma once

#include <QObject>

// An object exported on D-Bus with its slots, each call of which may be
// answered before the slot runs: QtDBus invokes an exported slot through
// qt_metacall, which asks admitCall() first. A subclass that declines a call
// has answered it itself (with an error reply).
// Main thread (the thread the object lives in).
namespace tessaline {

class QZGatedDBusObject : public QObject
{
public:
    using QObject::QObject;

    int qt_metacall(QMetaObject::Call call, int id, void **arguments) override
    {
        if (call == QMetaObject::InvokeMetaMethod && !admitCall())
            return -1; // answered: the slot does not run
        return QObject::qt_metacall(call, id, arguments);
    }

protected:
    // True to run the slot; also asked for calls that are not from D-Bus.
    virtual bool admitCall() = 0;
};

} // namespace tessaline
