# Waveform peaks: the answer body, bar heights and the store with its cache against the test peer.
fc_add_test(services_waveform_peaks_test SOURCES waveform_peaks_test.cpp task_probe.h LIBS fc_services fc_test_peer)
