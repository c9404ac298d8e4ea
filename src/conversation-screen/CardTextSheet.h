#pragma once

#include "conversation-screen/ReadOnlyTextSheet.h"

// The whole text of a card too large to draw, wrapped to the sheet.
class CardTextSheet : public ReadOnlyTextSheet
{
    Q_OBJECT

public:
    CardTextSheet(const QString &text, const ThemeStore &theme, QWidget *parent = nullptr);
};
