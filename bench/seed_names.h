#pragma once
// The names of the genres and entries that bench/seed_data writes, shared
// with the start-up floor, which shows the same texts.

#include <QString>
#include <QStringList>

namespace palquin::bench {

inline QString genreName(int g)
{
    static const QStringList names = {QStringLiteral("仕事"), QStringLiteral("買い物"),
                                      QStringLiteral("銀行"), QStringLiteral("趣味"),
                                      QStringLiteral("その他")};
    return names.at((g - 1) % names.size());
}

inline QString entryName(int g, int i)
{
    return QStringLiteral("%1 のサイト %2").arg(genreName(g)).arg(i);
}

}  // namespace palquin::bench
