#pragma once

#include <QAbstractItemModel>
#include <QList>

#include <cstddef>
#include <vector>

// Announces the rows marked changed, one dataChanged for each run of
// neighbours, so that views repaint and proxies sort again only those.
inline void announceChangedRows(QAbstractItemModel& model, const std::vector<bool>& changed,
                                const QList<int>& roles = {})
{
    const int lastColumn = model.columnCount() - 1;
    for (std::size_t first = 0; first < changed.size(); ++first) {
        if (!changed[first])
            continue;
        std::size_t last = first;
        while (last + 1 < changed.size() && changed[last + 1])
            ++last;
        emit model.dataChanged(model.index(static_cast<int>(first), 0), model.index(static_cast<int>(last), lastColumn),
                               roles);
        first = last;
    }
}
