// The user's round avatar: the profile picture through the cover pipeline, or a person glyph on the
// user's colour.
#include "screens/home/profile/home_profile.h"

#include "ui/art/cover_image.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/color_tokens.h"
#include "util/color_seed.h"

#include <QPainter>
#include <QPainterPath>

namespace fc::screens {

// A null pipeline falls back to the shared one. The picture object is built before the body runs
// because follow() uses it straight away.
UserAvatar::UserAvatar(protocol::Ptr<protocol::User> user, int size, QWidget* parent, ui::CoverImagePipeline* pipeline)
    : QWidget(parent)
    , m_user(std::move(user))
    , m_size(size)
    , m_picture(std::make_unique<ui::CoverPicture>(this, pipeline ? *pipeline : ui::CoverImagePipeline::shared()))
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    follow();
}

UserAvatar::~UserAvatar() = default;

// Asks for the new user's picture, then repaints at once, so the glyph can stand in while no
// picture is there.
void UserAvatar::setUser(protocol::Ptr<protocol::User> user)
{
    m_user = std::move(user);
    follow();
    update();
}

// Turns m_user into a picture request sized for m_size and the screen's pixel ratio. The request
// is made even with no address, so a change to a user without a picture also reaches m_picture.
void UserAvatar::follow()
{
    // A picture address from the sign-in provider is absolute; an empty or missing one asks nothing.
    const std::optional<QString> address = m_user && m_user->pictureUrl()
        ? ui::resolveCoverUrl(QString::fromStdString(*m_user->pictureUrl()), std::nullopt)
        : std::nullopt;
    m_picture->request(address, ui::coverDecodeBucket(m_size, devicePixelRatioF()));
}

bool UserAvatar::showsPicture() const
{
    return !m_picture->picture().isNull();
}

void UserAvatar::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF circle(0, 0, m_size, m_size);
    if (showsPicture()) {
        QPainterPath clip;
        clip.addEllipse(circle);
        // The clip cuts the square picture to the circle; the return then skips the fill and
        // glyph.
        p.setClipPath(clip);
        ui::paintCoverPicture(p, circle, m_picture->picture());
        return;
    }
    p.setBrush(QColor::fromRgba(theme.colors.surfaceContainerHighest));
    p.drawEllipse(circle);
    // The glyph takes 70% of the size and is centred: at size 40 it is 28 wide, starting at 6.
    const double icon = 0.7 * m_size;
    ui::paintIcon(p, QRectF((m_size - icon) / 2, (m_size - icon) / 2, icon, icon), ui::icons::kPersonOutline, icon,
                  theme.colors.onSurfaceVariant);
}

} // namespace fc::screens
