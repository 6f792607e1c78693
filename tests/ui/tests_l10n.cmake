# The English catalogue: counted and chosen texts through ICU, exact characters, the loader.
fc_add_test(ui_l10n_test SOURCES l10n/app_localizations_test.cpp LIBS fc_l10n)
