#pragma once

#include "platform/data/datasource.h"

// The package's data source.
class SDataSource : public TDataSource
{
public:
    explicit SDataSource(QObject *parent = nullptr) : TDataSource(parent) {}
};
