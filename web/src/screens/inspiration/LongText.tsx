// A long message as its text, in pieces that the web view lays out only near the view; a copy
// of a selection in it carries its own text.
import { useEffect, useMemo, useRef } from 'react';
import { cutTextPieces, estimatedHeight, holdLongText, LONG_TEXT_CLASS } from './textPieces';

export function LongText({ text }: { text: string }) {
  const box = useRef<HTMLDivElement>(null);
  const pieces = useMemo(() => cutTextPieces(text), [text]);
  const starts = useMemo(() => {
    let at = 0;
    return pieces.map((piece) => {
      const start = at;
      at += piece.length;
      return start;
    });
  }, [pieces]);
  useEffect(() => holdLongText(box.current!, text, starts), [text, starts]);
  return (
    <div ref={box} className={LONG_TEXT_CLASS}>
      {pieces.map((piece, i) => (
        <div key={i} className="chat-text-piece" style={{ containIntrinsicBlockSize: `auto ${estimatedHeight(piece)}px` }}>
          {piece}
        </div>
      ))}
    </div>
  );
}

