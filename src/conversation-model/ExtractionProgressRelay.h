#pragma once

#include <QObject>

// Carries a reading worker's page count to the window's thread. It lives on
// that thread and is deleted there (deleteLater) whichever side lets go last.
class ExtractionProgressRelay : public QObject
{
    Q_OBJECT
signals:
    void page(int page, int pages);
};
