#pragma once

#include "platform/ui/dbgrid.h"

// The suite's data grid: rows alternate white and the tooltip background, the current record in
// the highlight colour (ColorFilaA, ColorFilaB, ColorFoco may be changed).
class TVeltraDBgrid : public TDBGrid
{
public:
    explicit TVeltraDBgrid(QWidget *parent = nullptr);
};
