#pragma once

// What a show's web pages ask of the windows, with no windows behind it: the
// sharing address of the benchmarks' server, a "Cue" label, no picture and no
// other windows' pages. Commands are taken and dropped.
#include "remote/QZShowWebActions.h"

struct BenchWebActions : tessaline::QZShowWebActions
{
    QString netSharingAddress() const override { return QStringLiteral("127.0.0.1:8080"); }
    QString interpretExternalCommandString(const QString &) override { return {}; }
    void performPageButton(const QString &) override {}
    QString cueLabel() const override { return QStringLiteral("Cue"); }
    QImage displayImage() override { return {}; }
    tessaline::QZNetSharingDelegate *pageOwner(const QString &) override { return nullptr; }
};
