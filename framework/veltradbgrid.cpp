/*
 * Gives a new grid its three colours, reading two of them from the application's palette at
 * construction.
 */
#include "framework/veltradbgrid.h"

#include <QGuiApplication>
#include <QPalette>

TVeltraDBgrid::TVeltraDBgrid(QWidget *parent) : TDBGrid(parent)
{
    const QPalette palette = QGuiApplication::palette();
    SetColorFilaA(Qt::white);
    SetColorFilaB(palette.color(QPalette::ToolTipBase));
    SetColorFoco(palette.color(QPalette::Highlight));
}
