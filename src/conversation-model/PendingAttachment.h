#pragma once

#include <QMetaType>
#include <QString>
#include <QUuid>

// A picked file that is still being read; shown as a waiting chip.
struct PendingAttachment
{
    QUuid id;
    QString name;
    // How far the reading is, for long readings ("page 3 of 12"); empty otherwise.
    QString progress;

    friend bool operator==(const PendingAttachment &, const PendingAttachment &) = default;
};

Q_DECLARE_METATYPE(PendingAttachment)
