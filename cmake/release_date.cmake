# kormel_epoch_of_day(DAY VAR): VAR = the seconds from 1970-01-01 to the
# start of DAY (YYYY-MM-DD, UTC), as SOURCE_DATE_EPOCH holds a time.
function(kormel_epoch_of_day day var)
  if(NOT day MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "'${day}' is not a date YYYY-MM-DD")
  endif()
  set(year ${CMAKE_MATCH_1})
  set(month ${CMAKE_MATCH_2})
  set(day_of_month ${CMAKE_MATCH_3})

  # Days from 1970-01-01 in the Gregorian calendar, counting years from March
  # so that the leap day ends a year (Howard Hinnant's days_from_civil, for
  # years from 1970 on).
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ((${month} + 9) % 12) + 2) / 5 + ${day_of_month} - 1")
  math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR seconds "(${era} * 146097 + ${day_of_era} - 719468) * 86400")
  set(${var} ${seconds} PARENT_SCOPE)
endfunction()
