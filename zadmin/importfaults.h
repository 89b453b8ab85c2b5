#pragma once

#include <QString>
#include <vector>

// The faults one check of an input file found, each with its line (the header is line 1), to be
// reported together so that the user mends the whole file in one round.
class TImportFaults
{
public:
    static constexpr int MostShown = 100;

    void Add(int line, const QString &reason);
    // A fault in one field: its column, the text it holds and why it cannot be taken.
    void Add(int line, const QString &column, const QString &value, const QString &reason);

    bool Empty() const { return m_faults.empty(); }
    qsizetype Count() const { return qsizetype(m_faults.size()); }
    // "FILE: N errores, no se cargó nada:" and a line per fault in the order of the file's lines,
    // the first MostShown of them, then how many more there are.
    QString Report(const QString &file) const;

private:
    struct TFault
    {
        int Line;
        QString Text;
    };
    std::vector<TFault> m_faults;
};
