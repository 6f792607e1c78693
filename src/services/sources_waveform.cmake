# Waveform peaks of uploaded songs: the fetch with its bounded cache and shared requests, and the
# bar heights drawn from them.
fc_units(fc_services waveform_peaks)
