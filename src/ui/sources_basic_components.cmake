# Basic components: cards with their top highlight, pills and editable chips, the application's
# mark, the empty state, skeleton rows, the pop emphasis and the minimum tap target, with the text
# block and wrapping row they are built from and how they present themselves to accessibility.
fc_units(fc_ui components/app_card components/app_pill components/app_mark components/app_empty_state
  components/skeleton_list components/pop_scale components/app_min_tap_target components/text_block
  components/wrap_row_layout components/component_accessibility)
# Keeps the Windows touch keyboard in step with the pointer (nothing on other systems).
fc_units(fc_ui components/touch_keyboard_sync)
