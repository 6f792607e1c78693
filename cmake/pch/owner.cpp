// A stub program whose one job is to compile a precompiled header that other targets share
// (cmake/FcPch.cmake, fc_add_pch_owner); it has nothing else to do.
int main()
{
    return 0;
}
