#pragma once

#include <QString>
#include <QStringList>

// What the files of one layer (a folder of the source root) may include, as folder or file prefixes
// relative to the root. A header is allowed when it lies inside `mayUse` (an empty list allows every
// folder) and outside `mayNotUse`, or is one of `except`. A layer's tests keep its rules; only they
// (files in a tests/ or testing/ folder) may use what lies in `codeMayNotUse`.
struct LayerRule
{
    QString layer;
    QStringList mayUse;
    QStringList mayNotUse;
    QStringList codeMayNotUse;
    QStringList except;

    bool Holds(const QString &path) const { return Within(path, layer); }
    bool Allows(const QString &file, const QString &header) const;

    static bool Within(const QString &path, const QString &prefix);
    static bool InTests(const QString &path);
};

// The house's layers, bottom up.
const QList<LayerRule> &LayerRules();

// The rule of the layer that holds `path`, or nullptr for a file of no layer.
const LayerRule *LayerRuleFor(const QString &path);
