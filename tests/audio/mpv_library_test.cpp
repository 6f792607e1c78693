// libmpv loaded on first use: the entry points resolve with the types of libmpv's declarations and a
// handle made through them works.
#include "audio/decks/mpv_library.h"

#include <gtest/gtest.h>

namespace fc::audio {
namespace {

TEST(MpvLibrary, LoadsOnceAndItsEntryPointsDriveAHandle)
{
    QString error;
    const MpvLibrary* mpv = MpvLibrary::load(&error);
    ASSERT_NE(mpv, nullptr) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(MpvLibrary::isLoaded());
    EXPECT_EQ(MpvLibrary::load(), mpv) << "the library is opened once per process";
    EXPECT_EQ(mpv->mpv_client_api_version() >> 16, MPV_CLIENT_API_VERSION >> 16);

    mpv_handle* handle = mpv->mpv_create();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(mpv->mpv_set_option_string(handle, "ao", "null"), 0);
    EXPECT_EQ(mpv->mpv_set_option_string(handle, "config", "no"), 0);
    ASSERT_EQ(mpv->mpv_initialize(handle), 0);
    char* idle = mpv->mpv_get_property_string(handle, "idle-active");
    ASSERT_NE(idle, nullptr);
    EXPECT_STREQ(idle, "yes");
    mpv->mpv_free(idle);
    EXPECT_STREQ(mpv->mpv_error_string(MPV_ERROR_PROPERTY_NOT_FOUND), "property not found");
    mpv->mpv_terminate_destroy(handle);
}

} // namespace
} // namespace fc::audio
