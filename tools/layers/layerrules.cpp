#include "tools/layers/layerrules.h"

#include <algorithm>

bool LayerRule::Within(const QString &path, const QString &prefix)
{
    return path == prefix || path.startsWith(prefix + QLatin1Char('/'));
}

bool LayerRule::Allows(const QString &header) const
{
    const auto inside = [&header](const QString &prefix) { return Within(header, prefix); };
    if (Holds(header) || except.contains(header)) {
        return true;
    }
    if (!mayUse.isEmpty() && std::none_of(mayUse.begin(), mayUse.end(), inside)) {
        return false;
    }
    return std::none_of(mayNotUse.begin(), mayNotUse.end(), inside);
}

const QList<LayerRule> &LayerRules()
{
    // The platform and the schema never reach above themselves; the server is no client; the host
    // loads the module and knows nothing of it but its exports.
    static const QList<LayerRule> rules = {
        {"platform/rtl", {"platform/rtl"}, {}, {}},
        {"platform/data", {"platform/rtl"}, {}, {}},
        {"platform/db", {"platform/rtl", "platform/data"}, {}, {}},
        {"platform/rpc", {"platform/rtl", "platform/data", "platform/db"}, {}, {}},
        {"platform/ui", {"platform/rtl", "platform/data", "platform/db", "platform/rpc"}, {}, {}},
        {"platform/report", {"platform"}, {}, {}},
        {"schema", {"platform"}, {}, {}},
        {"framework", {}, {"library", "entry", "process", "remote", "lookup", "host"}, {}},
        {"library", {}, {"entry", "process", "remote", "lookup", "host"}, {}},
        {"lookup", {}, {"entry", "process", "remote", "host"}, {}},
        {"remote", {}, {"entry", "process", "lookup", "host"}, {}},
        {"process", {}, {"entry", "host"}, {}},
        {"entry", {}, {"host"}, {}},
        {"server",
         {},
         {"platform/ui", "platform/report", "framework", "library", "entry", "process", "remote", "lookup",
          "host"},
         {}},
        {"host", {}, {"framework", "library", "entry", "process", "remote", "lookup"}, {"entry/exports.h"}},
    };
    return rules;
}

const LayerRule *LayerRuleFor(const QString &path)
{
    const QList<LayerRule> &rules = LayerRules();
    const auto rule = std::find_if(rules.begin(), rules.end(),
                                   [&path](const LayerRule &candidate) { return candidate.Holds(path); });
    return rule == rules.end() ? nullptr : &*rule;
}
