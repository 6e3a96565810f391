/*
 * Lays out the channel strip: a caption and a drop-down of channel names, a greyed note, and a
 * table with one row per name and four columns. Picking an entry emits ChannelChosen with its
 * index. A timer calls Refresh every kRefreshMs, which asks the row callback for each row's four
 * texts and puts them into the cells made at construction. The callback runs on the window thread
 * and must answer for every index below the number of names.
 */
#include "channel_strip.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

#include "channel_rows.h"

namespace kavrik::window {

ChannelStrip::ChannelStrip(const platform::DialogUnits& units, int widthUnits, const std::vector<std::string>& names, Row row,
                           QWidget* parent)
    : QWidget(parent), row_(std::move(row)) {
    setObjectName(QStringLiteral("channels"));
    auto* caption = new QLabel(QStringLiteral("&Channel shown:"), this);
    // Rects are {x, y, w, h} in dialog units; the 9-unit caption at y 2 is centred on the 13-unit
    // drop-down at y 0.
    caption->setGeometry(units.Rect({0, 2, 54, 9}));
    choice_ = new QComboBox(this);
    choice_->setObjectName(QStringLiteral("channelChoice"));
    for (const std::string& name : names) choice_->addItem(QString::fromStdString(name));
    choice_->setGeometry(units.Rect({56, 0, 62, 13}));
    // The buddy lets the "&C" mnemonic move focus to the drop-down.
    caption->setBuddy(choice_);
    auto* note = new QLabel(QStringLiteral("the waterfall, the status and the squitter lines follow it"), this);
    // The note takes the rest of the width, widthUnits minus 124.
    note->setGeometry(units.Rect({124, 2, widthUnits - 124, 9}));
    note->setEnabled(false);

    // Row i stands for names[i], the same index that the drop-down and ChannelChosen use.
    table_ = new QTableWidget(static_cast<int>(names.size()), static_cast<int>(kChannelColumns.size()), this);
    table_->setObjectName(QStringLiteral("channelTable"));
    table_->setGeometry(units.Rect({0, 17, widthUnits, kHeight - 17}));
    QStringList headers;
    for (const char* column : kChannelColumns) headers << QString::fromLatin1(column);
    table_->setHorizontalHeaderLabels(headers);
    table_->verticalHeader()->hide();
    // The table is for display only: no editing, no selection, no focus.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->setWordWrap(false);
    table_->verticalHeader()->setDefaultSectionSize(units.Y(11));
    QHeaderView* header = table_->horizontalHeader();
    header->setHighlightSections(false);
    // The channel column is 62 units wide, the two counts 46 each; the last column stretches over
    // what is left.
    for (int column : {0, 1, 2}) table_->setColumnWidth(column, units.X(column == 0 ? 62 : 46));
    header->setSectionResizeMode(3, QHeaderView::Stretch);
    // Every cell gets its item now, so Refresh can set text without a null check; the two count
    // columns are right-aligned.
    for (int r = 0; r < table_->rowCount(); ++r)
        for (int c = 0; c < table_->columnCount(); ++c) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(c == 1 || c == 2 ? (Qt::AlignRight | Qt::AlignVCenter) : (Qt::AlignLeft | Qt::AlignVCenter));
            table_->setItem(r, c, item);
        }
    resize(units.X(widthUnits), units.Y(kHeight));

    // currentIndexChanged gives -1 when the list becomes empty; that index is not passed on.
    connect(choice_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) Q_EMIT ChannelChosen(index);
    });
    connect(&timer_, &QTimer::timeout, this, &ChannelStrip::Refresh);
    timer_.start(kRefreshMs);
    // The table is filled once at once rather than only after the first timer tick.
    Refresh();
}

void ChannelStrip::Refresh() {
    for (int r = 0; r < table_->rowCount(); ++r) {
        const std::array<std::string, 4> texts = row_(r);
        for (int c = 0; c < table_->columnCount(); ++c) {
            QTableWidgetItem* item = table_->item(r, c);
            // Latin-1, as the decoder's station names are shown everywhere else.
            const QString text = QString::fromLatin1(texts[static_cast<std::size_t>(c)].data(),
                                                     static_cast<qsizetype>(texts[static_cast<std::size_t>(c)].size()));
            // Only cells whose text changed are set, so a quiet channel causes no item updates.
            if (item->text() != text) item->setText(text);
        }
    }
}

}  // namespace kavrik::window
