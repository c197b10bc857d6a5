// A transform extension for the page's jQuery, as pages that show the viewer's captions have one;
// it and the page's $ record their use, for the tests.
(function (jQuery) {
  'use strict';
  window.pageUse = { transforms: 0, selectorStrings: [] };
  jQuery.fn.transform = function (options) {
    window.pageUse.transforms += 1;
    const origin = options.origin || ['50%', '50%'];
    return this.css({ transform: `scale(${options.scale[0]}, ${options.scale[1]})`, 'transform-origin': origin.join(' ') });
  };
  // The viewer hands the page's $ its own overlay elements, never a selector of the page.
  const $ = function (what, ...rest) {
    if (typeof what === 'string') window.pageUse.selectorStrings.push(what);
    return jQuery(what, ...rest);
  };
  Object.assign($, jQuery);
  $.fn = jQuery.fn;
  window.$ = $;
})(window.jQuery);
