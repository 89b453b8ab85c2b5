#pragma once

#include <QList>
#include <QString>

// One #include of a header that the including file's layer may not use; paths relative to the root.
struct LayerViolation
{
    QString file;
    int line = 0;
    QString header;
    QString layer;

    QString Text() const;
};

// Every such include in the sources of the layers under `root`. An include is looked up beside the
// including file first and then from the root, as the compiler does; one that is in neither (a Qt or
// system header, a generated file) belongs to no layer.
QList<LayerViolation> FindLayerViolations(const QString &root);
