#include "ui/playback/trace_line.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace vellora {

namespace {

// A column's coverage is counted in eighths of its width; where a column holds corners of the
// outline it is sampled this often, each sample counting for the eighths between samples.
constexpr int SAMPLES_PER_COLUMN = 8;
constexpr int CORNER_SAMPLES = 4;
constexpr int SAMPLE_WEIGHT = SAMPLES_PER_COLUMN / CORNER_SAMPLES;

// A convex piece of the line's outline (a segment's body, or the bevel where two segments meet)
// with its horizontal extent.
struct Piece
{
    std::array<QPointF, 4> corners;
    double left = 0;
    double right = 0;
};

Piece make_piece(const QPointF &a, const QPointF &b, const QPointF &c, const QPointF &d)
{
    Piece piece{{a, b, c, d}, 0, 0};
    piece.left = std::min({a.x(), b.x(), c.x(), d.x()});
    piece.right = std::max({a.x(), b.x(), c.x(), d.x()});
    return piece;
}

// Where the vertical line at x crosses a piece: from `low` to `high`.
bool cross_section(const Piece &piece, double x, double &low, double &high)
{
    if (x < piece.left || x > piece.right)
        return false;
    low = 1e300;
    high = -1e300;
    for (std::size_t i = 0; i < piece.corners.size(); ++i) {
        const QPointF &a = piece.corners[i];
        const QPointF &b = piece.corners[(i + 1) % piece.corners.size()];
        if ((a.x() - x) * (b.x() - x) > 0)
            continue;
        if (a.x() == b.x()) {
            low = std::min({low, a.y(), b.y()});
            high = std::max({high, a.y(), b.y()});
            continue;
        }
        const double y = a.y() + (x - a.x()) * (b.y() - a.y()) / (b.x() - a.x());
        low = std::min(low, y);
        high = std::max(high, y);
    }
    return high >= low;
}

std::vector<Piece> outline_pieces(const QPolygonF &line, double half)
{
    const qsizetype count = line.size();
    std::vector<Piece> pieces;
    pieces.reserve(static_cast<std::size_t>(2 * count));
    QPointF previous_normal;
    for (qsizetype i = 0; i + 1 < count; ++i) {
        QPointF along = line[i + 1] - line[i];
        const double length = std::hypot(along.x(), along.y());
        along = length > 0 ? along / length : QPointF(1, 0);
        const QPointF normal = QPointF(-along.y(), along.x()) * half;
        const QPointF start = line[i] - (i == 0 ? along * half : QPointF());
        const QPointF end = line[i + 1] + (i + 2 == count ? along * half : QPointF());
        pieces.push_back(make_piece(start + normal, end + normal, end - normal, start - normal));
        if (i > 0) {
            const QPointF &joint = line[i];
            pieces.push_back(
                make_piece(joint + previous_normal, joint + normal, joint - normal, joint - previous_normal));
        }
        previous_normal = normal;
    }
    std::sort(pieces.begin(), pieces.end(), [](const Piece &a, const Piece &b) { return a.left < b.left; });
    return pieces;
}

// The piece that alone covers the column [column, column + 1) with no corner inside it, or none.
// Across such a column the piece's cross-section lies between two straight edges.
const Piece *only_piece_across(const std::vector<Piece> &pieces, std::size_t first, int column)
{
    const double left = column, right = column + 1.0;
    const Piece *only = nullptr;
    for (std::size_t j = first; j < pieces.size() && pieces[j].left < right; ++j) {
        if (pieces[j].right <= left)
            continue;
        if (only != nullptr)
            return nullptr;
        only = &pieces[j];
    }
    if (only == nullptr || only->left > left || only->right < right)
        return nullptr;
    for (const QPointF &corner : only->corners)
        if (corner.x() > left && corner.x() < right)
            return nullptr;
    return only;
}

// The share of the band of row `row` that lies under the line from height `at_left` to
// `at_right` across one column: the integral over the column of the line's depth into the row,
// clamped to the row.
double share_under(double at_left, double at_right, int row)
{
    const auto integral = [](double depth) { // of clamp(depth, 0, 1)
        return depth <= 0 ? 0.0 : depth < 1 ? depth * depth / 2 : depth - 0.5;
    };
    const double from = at_left - row, slope = at_right - at_left;
    if (std::abs(slope) < 1e-9)
        return std::clamp(from, 0.0, 1.0);
    return (integral(from + slope) - integral(from)) / slope;
}

// One column's coverage by row, gathered in eighths of the column's width. The partly covered
// rows at the ends of a crossing add their share to `cover`; the rows wholly inside add one each,
// kept as a running count's steps in `whole` (+weight where a run of whole rows starts, -weight
// after it ends), so a crossing of many rows costs no more than one of a single row.
class ColumnCover
{
public:
    explicit ColumnCover(int height)
        : height_(height), cover_(static_cast<std::size_t>(height) + 1, 0.0f),
          whole_(static_cast<std::size_t>(height) + 1, 0)
    {
    }

    // The band between two straight edges across the whole column, each given by its height at
    // the column's left and right side: worked out exactly.
    void add_band(double low_left, double low_right, double high_left, double high_right)
    {
        const int from = std::max(0, static_cast<int>(std::floor(std::min(low_left, low_right))));
        const int to =
            std::min(height_ - 1, static_cast<int>(std::ceil(std::max(high_left, high_right))) - 1);
        for (int row = from; row <= to; ++row)
            cover_[row] += static_cast<float>(SAMPLES_PER_COLUMN * (share_under(high_left, high_right, row) -
                                                                    share_under(low_left, low_right, row)));
        widen(from, to);
    }

    // The crossing [low, high) of one sample that counts for `weight` eighths of the column.
    void add_span(double low, double high, int weight)
    {
        low = std::max(0.0, low);
        high = std::min(high, double(height_));
        if (high <= low)
            return;
        const int from = static_cast<int>(low);
        const int to = std::min(height_ - 1, static_cast<int>(std::ceil(high)) - 1);
        if (from == to) {
            cover_[from] += static_cast<float>(weight * (high - low));
        } else {
            cover_[from] += static_cast<float>(weight * (from + 1.0 - low));
            cover_[to] += static_cast<float>(weight * (std::min(high, to + 1.0) - to));
            whole_[from + 1] += weight;
            whole_[to] -= weight;
        }
        widen(from, to);
    }

    // Lays the column into the image in `ink` times its coverage, and starts the next column.
    void paint(QImage &image, int column, QRgb ink)
    {
        int inside = 0;
        for (int row = top_; row <= bottom_; ++row) {
            inside += whole_[row];
            whole_[row] = 0;
            const float share = std::min(1.0f, (cover_[row] + float(inside)) / SAMPLES_PER_COLUMN);
            cover_[row] = 0.0f;
            const int alpha = static_cast<int>(share * 255.0f + 0.5f);
            if (alpha <= 0)
                continue;
            const auto scale = [alpha](int channel) { return (channel * alpha + 127) / 255; };
            reinterpret_cast<QRgb *>(image.scanLine(row))[column] =
                qRgba(scale(qRed(ink)), scale(qGreen(ink)), scale(qBlue(ink)), scale(qAlpha(ink)));
        }
        top_ = height_;
        bottom_ = -1;
    }

private:
    void widen(int from, int to)
    {
        top_ = std::min(top_, from);
        bottom_ = std::max(bottom_, to);
    }

    int height_;
    std::vector<float> cover_;
    std::vector<int> whole_;
    int top_ = height_, bottom_ = -1;
};

// Samples the column at CORNER_SAMPLES places: at each, the union of the crossings of the pieces
// that reach into the column, so that overlapping pieces cover a pixel once.
void sample_column(const std::vector<Piece> &pieces, std::size_t first, int column, ColumnCover &cover)
{
    // At most a few pieces meet at any x: the segment, the bevels at its ends and their neighbours.
    constexpr int MOST = 8;
    std::array<const Piece *, 4 * MOST> near{};
    std::size_t near_count = 0;
    for (std::size_t j = first; j < pieces.size() && pieces[j].left < column + 1.0; ++j)
        if (pieces[j].right >= column && near_count < near.size())
            near[near_count++] = &pieces[j];
    std::array<double, MOST> lows{}, highs{};
    for (int sample = 0; sample < CORNER_SAMPLES; ++sample) {
        const double x = column + (sample + 0.5) / CORNER_SAMPLES;
        int found = 0;
        for (std::size_t j = 0; j < near_count && found < MOST; ++j) {
            double low = 0, high = 0;
            if (!cross_section(*near[j], x, low, high))
                continue;
            // Kept sorted by their low end, for the union below.
            int at = found++;
            for (; at > 0 && lows[at - 1] > low; --at) {
                lows[at] = lows[at - 1];
                highs[at] = highs[at - 1];
            }
            lows[at] = low;
            highs[at] = high;
        }
        for (int i = 0; i < found;) {
            const double low = lows[i];
            double high = highs[i];
            while (++i < found && lows[i] <= high)
                high = std::max(high, highs[i]);
            cover.add_span(low, high, SAMPLE_WEIGHT);
        }
    }
}

} // namespace

void draw_trace_line(QImage &image, const QPolygonF &line, double width, const QColor &color)
{
    if (line.size() < 2 || image.format() != QImage::Format_ARGB32_Premultiplied)
        return;
    const std::vector<Piece> pieces = outline_pieces(line, width / 2);
    double widest = 0;
    double right_end = pieces.front().left;
    for (const Piece &piece : pieces) {
        widest = std::max(widest, piece.right - piece.left);
        right_end = std::max(right_end, piece.right);
    }
    const int first_column = std::max(0, static_cast<int>(std::floor(pieces.front().left)));
    const int last_column = std::min(image.width() - 1, static_cast<int>(std::ceil(right_end)));
    const QRgb ink = qPremultiply(color.rgba());
    ColumnCover cover(image.height());
    std::size_t first_piece = 0;
    for (int column = first_column; column <= last_column; ++column) {
        while (first_piece < pieces.size() && pieces[first_piece].left + widest < column)
            ++first_piece;
        // Most columns lie inside one segment's body: its coverage there is worked out exactly
        // from the two straight edges, where the others are sampled.
        double low_left = 0, high_left = 0, low_right = 0, high_right = 0;
        if (const Piece *piece = only_piece_across(pieces, first_piece, column);
            piece != nullptr && cross_section(*piece, column, low_left, high_left) &&
            cross_section(*piece, column + 1.0, low_right, high_right))
            cover.add_band(low_left, low_right, high_left, high_right);
        else
            sample_column(pieces, first_piece, column, cover);
        cover.paint(image, column, ink);
    }
}

} // namespace vellora
